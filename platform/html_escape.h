// SPDX-License-Identifier: GPL-3.0-or-later
// The one escaping of text that goes into HTML, for the program's own pages and
// the simulated sites alike.
#pragma once
#include <string>
#include <string_view>

// The simulated sites escape the apostrophe as well, as the real sites' page
// generators did; the program's own pages leave it as it is.
enum class HtmlApostrophe { Kept, Escaped };

// &, <, > and " (and ' when asked) as character references; every other byte
// unchanged (no GBK or UTF-8 trail byte is one of them, so Chinese text passes
// through whole).
std::string EscapeHtml(std::string_view text, HtmlApostrophe apostrophe = HtmlApostrophe::Kept);

// SPDX-License-Identifier: GPL-3.0-or-later
// Regular-expression split and replace over GBK bytes (Perl syntax, case-insensitive).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Each match is a separator. The text before each separator is output, except an
// empty piece at the very start; the text after the last separator is output only
// when it is not empty; empty pieces between two separators are output. With
// capturing groups, the captured texts are output in place of the pieces.
std::vector<std::string> SplitByPattern(std::string_view text, const std::string& pattern);
// Every match replaced by one space.
std::string ReplaceByPattern(std::string_view text, const std::string& pattern);

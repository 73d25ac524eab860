// SPDX-License-Identifier: GPL-3.0-or-later
// How every page the program writes reaches the disk, and where a page that
// could not be written is reported. One policy for the result pages and the
// timetable page: a failed write is reported once as a warning and the last
// good page stays.
#pragma once
#include "platform/status.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Writes each GBK part as UTF-8, back to back, without a byte-order mark, to
// a temporary file beside `path`, renamed over it once complete; a failure
// leaves the page at `path` as it was.
// A failure while writing (a full disk included) is reported through
// ReportPageWarning, its message "写入文件 PATH 时出错: REASON" (GBK), once:
// the same page failing again for the same reason is not reported again
// until it has been written or ForgetPageWarnings is called. A folder
// that cannot take the page at all (missing, not writable) is not reported
// here: it fails every page alike, and the caller that prepared the folder
// or asked for the file says so once.
Status WriteResultPage(const std::string& path, std::initializer_list<std::string_view> parts);

// Where a page write error is reported (the window shows a "Warning" box,
// `farewise-cli search` fails with it). The default handler prints to stderr.
// The text is GBK.
using PageWarningHandler = std::function<void(const std::string& text)>;
void SetPageWarningHandler(PageWarningHandler handler);
void ReportPageWarning(const std::string& text);
// A new search: pages that still fail are reported again, once.
void ForgetPageWarnings();

// SPDX-License-Identifier: GPL-3.0-or-later
// The airline and agent result pages of a search, and the writer all pages share.
// Every text taken from an offer is escaped before it goes into a page: the
// pages run scripts inside the program's own window, and the values come from
// booking sites.
#pragma once
#include "platform/html_escape.h"
#include "records/city_table.h"
#include "records/records.h"
#include "records/timetable.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

// The aircraft as the pages name it: a code beginning with "7" is 波音 + code;
// "3" 空客 + code; "AB" 空客 + code; "A" 空客 + code without any "A"; else the code.
std::string AircraftName(std::string_view code);

// The airport name the city table gives for a place, or the place itself.
std::string AirportText(const CityList& cities, std::string_view place);
// An agent's place without "国际" and "机场", ready for AirportText:
// 上海虹桥国际机场 gives 上海虹桥.
std::string CleanAgentPlace(std::string_view place);
// The full name of the first airline whose short name the company text holds
// (国航 -> 中国国航), or null. Note 海南航空 holds 南航.
const char* AirlineOfShortName(std::string_view company);
// One of the fourteen airlines' full names, as the airline sites give them.
bool IsAirlineName(std::string_view company);

// The booking address through the home site's redirect, for an airline offer
// (`who` the airline) or an agent offer (`who` the agent). Ready for an href.
std::string BookingLink(std::string_view who, std::string_view depCode, std::string_view arrCode,
    std::string_view depPlace, std::string_view arrPlace, std::string_view date);

// A write that failed after the page file was opened.
class CFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes each GBK part as UTF-8, back to back, without a byte-order mark, to
// a temporary file beside `path`, renamed over it once complete; returns true.
// False when the temporary file cannot be made (a folder that is missing or
// not writable). Throws CFileError when a write fails, a full disk included:
// the page at `path` is then left as it was.
bool WriteResultPage(const std::string& path, std::initializer_list<std::string_view> parts);

// Where a page write error is reported (the window shows a "Warning" box).
// The default handler prints to stderr. The text is GBK.
using PageWarningHandler = std::function<void(const std::string& text)>;
void SetPageWarningHandler(PageWarningHandler handler);
void ReportPageWarning(const std::string& text);

// Rebuilds the airline page (m_strResultFile) from every offer of the search and
// updates m_strMinPrice. False when a table is missing (null), when the page
// cannot be opened, or when writing it failed (reported as a warning).
bool RenderAirlinePage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);
// Rebuilds the agent page (m_strAgentFile) and updates m_strAgentMinPrice.
// Write errors are not reported; the result only says whether the page was written.
bool RenderAgentPage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);
// The airline page; when it was written, the agent page and the per-flight
// comparison page (compare_page.h).
void RenderResultPages(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);

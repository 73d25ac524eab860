// SPDX-License-Identifier: GPL-3.0-or-later
#include "timetable_page.h"

#include "offer_cells.h"
#include "page_templates.h"
#include "page_writer.h"

#include "platform/program_paths.h"
#include "platform/text_ops.h"

namespace {

// Character-aware: a city name never matches from the middle of a character.
bool BeginsWith(const std::string& airport, const std::string& city)
{
    // An empty city matches every airport. Otherwise the city must appear at the very start of the
    // airport name, since Find must return 0.
    return city.empty() || txt::Find(airport, city) == 0;
}

// Mode "0" filters both ends, "1" only departures and "2" only arrivals; any other mode keeps
// every row.
bool Selected(const CAirlineStaticInfo& row, const TimetableQuery& q)
{
    if (q.m_strMode == "0")
        return BeginsWith(row.m_strDepAirport, q.m_strDepCity) && BeginsWith(row.m_strArrAirport, q.m_strArrCity);
    if (q.m_strMode == "1")
        return BeginsWith(row.m_strDepAirport, q.m_strDepCity);
    if (q.m_strMode == "2")
        return BeginsWith(row.m_strArrAirport, q.m_strArrCity);
    return true;
}

void AppendCell(std::string& body, const std::string& text)
{
    body += "<td>";
    body += EscapeHtml(text);
    body += "</td>";
}

// As AppendCell, with "+1" after a next-day arrival, which then sorts after
// the day's arrivals.
void AppendArrivalTimeCell(std::string& body, const std::string& depTime, const std::string& arrTime)
{
    // A same-day arrival is written as a plain cell, sorting by its own text.
    if (!ArrivesNextDay(depTime, arrTime)) {
        AppendCell(body, arrTime);
        return;
    }
    body += "<td data-text=\"";
    // The data-text sort key makes the "+1" arrival sort after the day's arrivals rather than by
    // its clock time.
    body += NextDaySortKey(arrTime);
    body += "\">";
    body += EscapeHtml(arrTime);
    body += kNextDayMark;
    body += "</td>";
}

} // namespace

// Returns "" when the query can be used, otherwise the message to show. The query's fields are set
// before the checks, even when the query is rejected.
std::string CheckTimetableQuery(std::string_view text, TimetableQuery& query)
{
    // The tables' field rules: an empty first and an empty last field are dropped.
    std::string line(text);
    // The appended newline ends the text as a complete line for SplitTableLines.
    line += "\n";
    auto lines = SplitTableLines(line, 3);
    if (lines.empty())
        return "请输入出发城市!";
    const std::vector<std::string>& fields = lines.front();
    query.m_strDepCity = fields[0];
    query.m_strArrCity = fields[1];
    query.m_strMode = fields[2];
    // This runs before the empty checks, so two empty cities give the "cannot be the same" message
    // rather than the one asking for a departure city.
    if (query.m_strDepCity == query.m_strArrCity)
        return "出发地和目的地不能相同，请检查!";
    if (query.m_strDepCity.empty())
        return "请输入出发城市!";
    if (query.m_strArrCity.empty())
        return "请输到达城市!";
    return "";
}

std::string TimetablePagePath() { return ResultDir() + "/ticketstatic.html"; }

bool RenderTimetablePage(
    const TimetableList& timetable, const TimetableQuery& query, const std::string& path, int* rowsShown)
{
    int rows = 0;
    // The TBODY's value carries the size of the whole timetable, not the number of rows selected.
    std::string body = "<TBODY id=\"static\" value=\"" + std::to_string(timetable.GetCount()) + "\">";
    for (const CAirlineStaticInfo& row : timetable) {
        if (!Selected(row, query))
            continue;
        ++rows;
        const std::string company = EscapeHtml(row.m_strCompany);
        body += "<tr>";
        AppendCell(body, row.m_strFlightNo);
        // The airline's image file is named by its escaped name followed by ".gif".
        body += "<td><img src=\"../css/images/";
        body += company;
        body += ".gif\"/>";
        body += company;
        body += "</td>";
        AppendCell(body, AircraftName(row.m_strPlaneType));
        AppendCell(body, row.m_strDepTime);
        AppendArrivalTimeCell(body, row.m_strDepTime, row.m_strArrTime);
        AppendCell(body, row.m_strDays);
        AppendCell(body, row.m_strDepAirport);
        AppendCell(body, row.m_strArrAirport);
        body += "</tr>";
    }
    body += "</TBODY>";
    // rowsShown is optional, and it is set before the page is written, so a failed write still
    // reports the count.
    if (rowsShown)
        *rowsShown = rows;

    const std::string head = pages::TimetablePageHead();
    // kDataTableStart followed by kPageTail leaves the hidden "datainfo" table empty.
    return WriteResultPage(path, { head, pages::kTimetableHeader, body, pages::kDataTableStart, pages::kPageTail })
        .IsOk();
}

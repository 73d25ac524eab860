// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_templates.h"

#include "platform/text_ops.h"

namespace pages {

namespace {

// Appends `row` to an empty string `times` times, so a zero or negative count yields an empty
// string; for example Repeat("ab", 3) gives "ababab".
std::string Repeat(std::string_view row, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += row;
    return out;
}

// Fourteen blank rows of seven cells each, one for each of kAirlineHeader's seven columns; only
// the first cell holds a non-breaking space, so each row has some content.
const std::string kAirlineEmptyText = "<TBODY>"
    + Repeat("<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td><td></td></tr>", 14) + "</TBODY>";
// Twenty-four blank rows of eight cells each, matching kAgentHeader's eight columns.
const std::string kAgentEmptyText = "<TBODY>"
    + Repeat("<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>", 24)
    + "</TBODY>";

// 114 around its two link slots.
constexpr std::string_view kAgentTailStart
    = "</table><table id=\"datainfo\" style=\"display:none\"><tr><td index=\"xc\"><a href=\"";
// Closes the first agent's link right after its href value and opens the second agent's href;
// AgentPageTail places a link between each pair of these pieces.
constexpr std::string_view kAgentTailMiddle
    = "\" target=\"_blank\">携程官方网站</a> ，订购电话:<font color=\"#000000\">800-820-6666</font></td></tr>"
      "<tr><td index=\"el\"><a href=\"";
// Closes the second agent's link, the hidden table and the document.
constexpr std::string_view kAgentTailEnd
    = "\" target=\"_blank\">艺龙官方网站</a> ，订购电话:<font color=\"#000000\">400-616-1616</font></td>  </tr>"
      "</table></body></html>";

} // namespace

// Leaves the "ticketslist" table open. The tablesorter setting [[4,0]] sorts on zero-based column
// 4 ascending, which is the price column of kAirlineHeader. TimetablePageHead edits this text by
// exact substring, so its filter script tag, "ticketinfo.css" and "ui-ticketinfo.js" must stay
// spelled as they are.
const std::string_view kAirlineHead
    = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\" xml:lang=\"zh-CN\">"
      "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /><title>TICKETINFO</title>"
      "<link rel=\"stylesheet\" href=\"../css/ui/table.css\" type=\"text/css\"/>"
      "<link rel=\"stylesheet\" href=\"../css/ticketinfo.css\" type=\"text/css\"/>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery-latest.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery.metadata.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/jquery.tablesorter.min.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-tables.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-filters.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-ticketinfo.js\"></script>"
      "</head><body onresize=\"tbresize()\" oncontextmenu=\"return false\" >"
      "<table id=\"ticketslist\" cellspacing=\"1\" class=\"tablesorter {sortlist: [[4,0]]}\">";

// Starts with "</table>", which closes whichever table was opened last: the results table, or the
// hidden table that kDataTableStart opens.
const std::string_view kPageTail = "</table></body></html>";
// Views the buffer of kAirlineEmptyText. That string is defined earlier in this file, so it is
// built first when the file is initialized.
const std::string_view kAirlineEmpty = kAirlineEmptyText;
// Closes the results table and opens the hidden "datainfo" table. The timetable page follows it
// directly with kPageTail, so its hidden table stays empty.
const std::string_view kDataTableStart = "</table><table id=\"datainfo\" style=\"display:none\">";

// Puts a tab bar for all offers and for each of the two agents above the table, and the top margin
// leaves room for it. [[5,0]] sorts on column 5, the price column in kAgentHeader, because the
// agent column comes first.
const std::string_view kAgentHead
    = "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\">"
      "<head><title>TICKETINFO</title><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
      "<link rel=\"stylesheet\" href=\"../css/ui/table.css\" type=\"text/css\"/>"
      "<link rel=\"stylesheet\" href=\"../css/ticketinfo-agent.css\" type=\"text/css\"/>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery-latest.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery.metadata.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/jquery.tablesorter.min.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-tables.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-filters.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-ticketinfo-agent.js\"></script>"
      "<style></style></head><body onResize=\"tbresize()\" oncontextmenu=\"return false\">"
      "<div id=\"tabbar\">  <div id=\"all\" class=\"tabcls\">全部</div>  <div id=\"xc\" class=\"tabcls\">携程</div>"
      "  <div id=\"el\"  class=\"tabcls\">艺龙</div>  <span id=\"viewst\"></span></div><br>"
      "<table id=\"ticketslist\" cellspacing=\"1\" class=\"tablesorter {sortlist: [[5,0]]}\" "
      "style=\"margin-top:80px;\">";

// Views kAgentEmptyText, which is defined above it in this file.
const std::string_view kAgentEmpty = kAgentEmptyText;

// Ends just after the body opens, with no table. Because kCompareTail closes a table, whatever is
// written between the two must open one.
const std::string_view kCompareHead
    = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>按航班比价</title>"
      "<link rel=\"stylesheet\" href=\"../css/ui/table.css\" type=\"text/css\"/>"
      "<link rel=\"stylesheet\" href=\"../css/ticketinfo-compare.css\" type=\"text/css\"/>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery-latest.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/lib/jquery.metadata.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/jquery.tablesorter.min.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-tables.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-filters.js\"></script>"
      "<script type=\"text/javascript\" src=\"../js/ui/ui-ticketinfo-compare.js\"></script>"
      "</head><body onresize=\"tbresize()\" oncontextmenu=\"return false\">";
const std::string_view kCompareTail = "</table></body></html>";

// Seven columns, ending with CRLF, like kAgentHeader.
const std::string_view kAirlineHeader
    = "<thead><tr><th>航班</th><th>机型</th><th>起飞</th><th>到达</th><th>价格</th><th>折扣</th>"
      "<th>官网地址/电话</th></tr></thead>\r\n";
const std::string_view kAgentHeader
    = "<thead><tr><th>代理</th><th>航班</th><th>机型</th><th>起飞</th><th>到达</th><th>价格</th><th>折扣</th>"
      "<th>预订</th></tr></thead>\r\n";
// Eight columns, in the same order as the cells RenderTimetablePage writes for each row.
const std::string_view kTimetableHeader
    = "<thead><tr><th>航班</th><th>航空公司</th><th>机型</th><th>起飞</th><th>到达</th><th>班期</th>"
      "<th>起飞城市</th><th>到达城市</th></tr></thead>\n";

std::string TimetablePageHead()
{
    // Copies the shared head, so the replacements below change only this page's text.
    std::string head(kAirlineHead);
    // The timetable is a reference list, not offers: no filter bar.
    txt::Replace(head, "<script type=\"text/javascript\" src=\"../js/ui/ui-filters.js\"></script>", "");
    // Replaces only the stylesheet name; "ui-ticketinfo.js" does not contain "ticketinfo.css", so
    // the script is renamed separately on the next line.
    txt::Replace(head, "ticketinfo.css", "ticketstatic.css");
    txt::Replace(head, "ui-ticketinfo.js", "ui-ticketstatic.js");
    return head;
}

std::string AgentPageTail(std::string_view ctripLink, std::string_view elongLink)
{
    std::string tail;
    // Reserves the exact final length, so the five appends below never reallocate.
    tail.reserve(
        kAgentTailStart.size() + kAgentTailMiddle.size() + kAgentTailEnd.size() + ctripLink.size() + elongLink.size());
    // An empty link leaves that anchor's href empty; the anchor text and phone number are still
    // written.
    tail.append(kAgentTailStart).append(ctripLink).append(kAgentTailMiddle).append(elongLink).append(kAgentTailEnd);
    return tail;
}

} // namespace pages

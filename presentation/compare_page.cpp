// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare_page.h"

#include "offer_cells.h"
#include "page_templates.h"
#include "page_writer.h"

#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "records/offer_airline.h"
#include "records/price_rule.h"
#include "records/timetable.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Heads the column of the airlines' own offers, the source whose key is "" in every comparison.
const char kOfficialHeader[] = "航空公司官网";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAsciiAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only sound prices are compared: a record read from a file may hold anything
// in its price fields. An offer without one is shown, never the cheapest.
std::optional<long> PriceOf(const CTicketInfo& t) { return PriceValue(t.m_strPrice); }

// Whether `a` sells cheaper than `b`; any sound price beats none.
bool Cheaper(const std::optional<long>& a, const std::optional<long>& b) { return a && (!b || *a < *b); }

// The agent columns: the two agents the program asks always have theirs, so
// the page keeps its shape while they answer; any other agent follows.
std::vector<SourceKey> SourcesOf(const CFarewiseInfo& search)
{
    // The "" source always comes first, so every row's m_sources has a slot 0 and CompleteRow can
    // read it without a size check.
    std::vector<SourceKey> sources = { "" };
    for (const SiteInfo& site : SiteRegistry())
        if (site.IsAgent())
            sources.push_back(site.m_szKey);
    // Agents are added from every offer, including those CompareFlights later skips for a "0"
    // price. So each offer's agent has a column, and a column can stay empty in every row.
    for (const CTicketInfo& t : search.m_listTickets)
        if (!t.m_strAgent.empty() && std::find(sources.begin(), sources.end(), t.m_strAgent) == sources.end())
            sources.push_back(t.m_strAgent);
    return sources;
}

// The name a source is shown by: the airline's site for its own offers.
std::string SourceName(const SourceKey& source, const CTicketInfo& offer)
{
    // An own offer of MU is shown as "MU官网", and an agent offer by the agent's key.
    return source.empty() ? offer.m_strCompany + "官网" : source;
}

// A known agent site or the airline itself gets a redirect link. Any other agent named in a record
// gets none, and its price is then shown as plain text.
std::string SourceLink(const CityList& cities, const CTicketInfo& t)
{
    if (t.m_strAgent.empty() || IsAgentSite(t.m_strAgent))
        return BookingLink(cities, t);
    return {};
}

// Fills the row's shared fields from its offers once they are all in: the
// airline's own site speaks for its flight; otherwise the first agent does.
void CompleteRow(CFlightRow& row)
{
    // Slot 0 is the airline's own site. When it has no offer, the first non-null source in column
    // order leads instead.
    const CTicketInfo* lead = row.m_sources[0];
    for (size_t i = 0; !lead && i < row.m_sources.size(); ++i)
        lead = row.m_sources[i];
    // Reached only by a row with no offer at all; its shared fields stay empty.
    if (!lead)
        return;
    row.m_strDepTime = lead->m_strDepTime;
    row.m_strArrTime = lead->m_strArrTime;
    row.m_strAirline = AirlineOfOffer(*lead).m_strName;

    // Airline sites often give the city ("北京") where agents give the
    // airport: the longest place names the airport most closely.
    for (const CTicketInfo* t : row.m_sources) {
        if (!t)
            continue;
        // Cleaning before comparing lengths means "北京首都国际机场" competes as "北京首都" and still beats
        // "北京".
        std::string dep = CleanAgentPlace(t->m_strDepPlace);
        std::string arr = CleanAgentPlace(t->m_strArrPlace);
        if (dep.size() > row.m_strDepPlace.size())
            row.m_strDepPlace = std::move(dep);
        if (arr.size() > row.m_strArrPlace.size())
            row.m_strArrPlace = std::move(arr);
    }

    // Stays empty when no source has a sound price. m_strMinPrice then stays "" and no column is
    // marked cheapest.
    std::optional<long> lowest;
    for (const CTicketInfo* t : row.m_sources)
        if (t && Cheaper(PriceOf(*t), lowest)) {
            lowest = PriceOf(*t);
            // When prices tie, the first source in column order supplies the text, because Cheaper
            // is strict.
            row.m_strMinPrice = t->m_strPrice;
        }
    // Every source that asks the lowest price is marked, so a tie names several sites in the best
    // cell.
    row.m_cheapest.assign(row.m_sources.size(), false);
    for (size_t i = 0; i < row.m_sources.size(); ++i)
        row.m_cheapest[i] = lowest && row.m_sources[i] && PriceOf(*row.m_sources[i]) == lowest;
}

// Writes one table row: flight, departure and arrival cells, then one cell per source in
// comparison.m_sources order, then the best price and its discount. The page's scripts read the
// data-airline and data-offers attributes.
void AppendRow(std::string& body, const CityList& cities, const CComparison& comparison, const CFlightRow& row,
    const std::string& fullPrice)
{
    const std::string airline = EscapeHtml(row.m_strAirline);
    body += "<tr data-airline=\"";
    body += airline;
    body += "\" data-offers=\"";
    body += std::to_string(row.m_nOffers);
    body += "\">";
    // The badge is found by the airline's full name, and only a non-agent site supplies one.
    // Otherwise "" is passed, and the cell gets no image.
    const SiteInfo* site = FindSite(row.m_strAirline);
    AppendFlightCell(body, site && !site->IsAgent() ? site->m_szBadge : "", row.m_strFlightNo, airline);
    AppendTimeCell(body, row.m_strDepTime, AirportText(cities, row.m_strDepPlace));
    AppendArrivalCell(body, row.m_strDepTime, row.m_strArrTime, AirportText(cities, row.m_strArrPlace));

    std::string cheapestNames;
    for (size_t i = 0; i < row.m_sources.size(); ++i) {
        // A source that does not sell the flight still takes its cell, with an empty data-text, so
        // the columns stay aligned with the header.
        const CTicketInfo* t = row.m_sources[i];
        if (!t) {
            body += "<td class=\"src\" data-text=\"\"><span class=\"nooffer\" aria-label=\"无报价\">—</span></td>";
            continue;
        }
        const std::string name = SourceName(comparison.m_sources[i], *t);
        const std::string price = EscapeHtml(t->m_strPrice);
        if (row.m_cheapest[i])
            cheapestNames += (cheapestNames.empty() ? "" : "、") + name;
        body += "<td class=\"src";
        body += comparison.m_sources[i].empty() ? " official" : "";
        body += row.m_cheapest[i] ? " cheapest" : "";
        body += "\" data-src=\"";
        body += EscapeHtml(name);
        body += "\" data-text=\"";
        body += price;
        body += "\" data-zk=\"";
        body += FormatDiscount(t->m_strPrice, fullPrice);
        body += "\">";
        const std::string link = SourceLink(cities, *t);
        if (link.empty()) {
            body += "<span class=\"tdjg\">";
            body += price;
            body += "</span>";
        } else {
            body += "<a class=\"tdjg\" href=\"";
            body += link;
            body += "\" target=\"_blank\" title=\"在";
            body += EscapeHtml(name);
            body += "预订\">";
            body += price;
            body += "</a>";
        }
        body += "</td>";
    }

    // data-text lets the sorter order the best cell by its price instead of by the text that
    // includes the site names.
    body += "<td class=\"best\" data-text=\"";
    body += EscapeHtml(row.m_strMinPrice);
    body += "\"><span class=\"tdjg\">";
    body += EscapeHtml(row.m_strMinPrice);
    body += "</span><br><span class=\"bestsrc\">";
    body += EscapeHtml(cheapestNames);
    body += "</span></td><td><span class=\"tdzk\">";
    body += FormatDiscount(row.m_strMinPrice, fullPrice);
    body += "</span></td></tr>";
}

} // namespace

// Scans for the first position where two letters or digits start a word, optional spaces follow,
// and then at least one digit. For "mu 5101", start 0 gives "MU", the space is skipped and "5101"
// is taken. For "*MU5101", start 1 matches because '*' is not alphanumeric.
std::string FlightKey(std::string_view flightNo)
{
    // A designator is two letters or digits (CA, 3U, 8L), then the number;
    // whatever a site prints around it (a star, a line "代码共享") is dropped.
    for (size_t start = 0; start + 2 < flightNo.size(); ++start) {
        // The bound start + 2 < size leaves at least one character after the designator, so the
        // digit scan has something to read.
        if (!IsAsciiAlnum(flightNo[start]) || !IsAsciiAlnum(flightNo[start + 1]))
            continue;
        // The start must begin a word, so "XMU5101" cannot match at "MU".
        if (start > 0 && IsAsciiAlnum(flightNo[start - 1]))
            continue;
        size_t pos = start + 2;
        while (pos < flightNo.size() && flightNo[pos] == ' ')
            ++pos;
        size_t digits = pos;
        while (digits < flightNo.size() && IsDigit(flightNo[digits]))
            ++digits;
        // An all-digit pair, as in "12345", is no designator, so the scan moves on. If nothing
        // else matches, the trimmed text is returned.
        const bool designatorHasLetter = !IsDigit(flightNo[start]) || !IsDigit(flightNo[start + 1]);
        if (digits == pos || !designatorHasLetter)
            continue;
        std::string key = { Upper(flightNo[start]), Upper(flightNo[start + 1]) };
        key.append(flightNo.substr(pos, digits - pos));
        return key;
    }
    return txt::Trim(flightNo);
}

// Makes one row per flight key and date. Each row holds, per source, that source's cheapest offer.
// The rows are then completed and sorted by lowest price, then by departure time.
CComparison CompareFlights(const CFarewiseInfo& search)
{
    CComparison out;
    out.m_sources = SourcesOf(search);
    std::unordered_map<std::string, size_t> rowOf; // flight key + date -> index in m_rows
    for (const CTicketInfo& t : search.m_listTickets) {
        // Offers priced "0" are neither shown nor counted in m_nOffers.
        if (t.m_strPrice == "0")
            continue;
        std::string flight = FlightKey(t.m_strFlightNo);
        // The '\n' separator keeps the flight key and the date from running together. The same
        // flight on two dates gives two rows.
        std::string key = flight + '\n' + t.m_strDate;
        auto [it, added] = rowOf.try_emplace(std::move(key), out.m_rows.size());
        if (added) {
            CFlightRow row;
            row.m_strFlightNo = std::move(flight);
            row.m_strDate = t.m_strDate;
            row.m_sources.assign(out.m_sources.size(), nullptr);
            out.m_rows.push_back(std::move(row));
        }
        CFlightRow& row = out.m_rows[it->second];
        ++row.m_nOffers;
        // find always succeeds, because SourcesOf took every offer's agent. An own offer has agent
        // "", which is column 0.
        const size_t column = static_cast<size_t>(
            std::find(out.m_sources.begin(), out.m_sources.end(), t.m_strAgent) - out.m_sources.begin());
        const CTicketInfo*& held = row.m_sources[column];
        // Keeps the source's cheaper offer. Between two offers without a sound price, the first
        // one seen stays.
        if (!held || Cheaper(PriceOf(t), PriceOf(*held)))
            held = &t;
    }
    for (CFlightRow& row : out.m_rows)
        CompleteRow(row);
    // stable_sort keeps the search's order among rows with the same price and departure time. Two
    // rows that both lack a price compare equal and fall to departure time.
    std::stable_sort(out.m_rows.begin(), out.m_rows.end(), [](const CFlightRow& a, const CFlightRow& b) {
        // A row without a sound price has no lowest price and goes last.
        const std::optional<long> pa = PriceValue(a.m_strMinPrice), pb = PriceValue(b.m_strMinPrice);
        // Unequal prices decide the order, a missing price sorting last. Equal prices, or both
        // missing, fall through to departure time.
        if (pa != pb)
            return Cheaper(pa, pb);
        return a.m_strDepTime < b.m_strDepTime;
    });
    return out;
}

std::string ComparePagePath(std::string_view resultFile)
{
    // "X.html" gives "X_COMPARE.html". A name without the suffix, such as "X", gives
    // "X_COMPARE.html" as well.
    constexpr std::string_view kSuffix = ".html";
    std::string path(resultFile);
    if (path.size() >= kSuffix.size() && path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        path.resize(path.size() - kSuffix.size());
    return path + "_COMPARE.html";
}

bool RenderComparePage(const CityList* cities, const CFarewiseInfo& search)
{
    if (!cities)
        return false;
    const CComparison comparison = CompareFlights(search);
    // Columns 0 to 2 are flight, departure and arrival, and the sources follow. With three
    // sources, the lowest-price column is 6, which the sorter sorts ascending by default.
    const size_t priceColumn = 3 + comparison.m_sources.size();

    std::string head = "<table id=\"ticketslist\" cellspacing=\"1\" class=\"tablesorter compare {sortlist: [["
        + std::to_string(priceColumn) + ",0]]}\"><thead><tr><th>航班</th><th>起飞</th><th>到达</th>";
    for (const SourceKey& source : comparison.m_sources) {
        head += "<th class=\"srchead\">";
        head += source.empty() ? kOfficialHeader : EscapeHtml(source);
        head += "</th>";
    }
    head += "<th>最低价</th><th>折扣</th></tr></thead>\r\n";

    std::string body;
    if (comparison.m_rows.empty()) {
        // The colspan covers all columns: 3 fixed ones, the sources, the best price and the
        // discount. With three sources it is 8.
        body = "<TBODY><tr><td class=\"nooffer\" colspan=\"" + std::to_string(priceColumn + 2)
            + "\">还没有报价</td></tr></TBODY>";
    } else {
        body.reserve(comparison.m_rows.size() * 900);
        // The count is of all the search's offers, including the "0"-priced ones left out of the
        // rows.
        body = TicketsBodyStart(search.m_listTickets.GetCount());
        for (const CFlightRow& row : comparison.m_rows)
            AppendRow(body, *cities, comparison, row, search.m_strFullPrice);
        body += "</TBODY>";
    }
    return WriteResultPage(
        ComparePagePath(search.m_strResultFile), { pages::kCompareHead, head, body, pages::kCompareTail })
        .IsOk();
}

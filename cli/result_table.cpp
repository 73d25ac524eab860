// SPDX-License-Identifier: GPL-3.0-or-later
// Literals are u8: this library is compiled for GBK, the tables are UTF-8.
#include "result_table.h"

#include "cli_common.h"
#include "presentation/compare_page.h"
#include "presentation/offer_cells.h"
#include "presentation/result_pages.h"
#include "records/city_table.h"
#include "records/offer_airline.h"
#include "records/price_rule.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>

namespace cli {

namespace {

// Gives the byte length of a UTF-8 character from its lead byte: one below 0x80, two below 0xE0,
// three below 0xF0, otherwise four. A stray continuation byte (0x80–0xBF) counts as a two-byte
// lead.
size_t CharLength(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

// The city table is built on the first call and kept for the rest of the run.
const CityList& Cities()
{
    static const CityList cities = [] {
        CityList list;
        BuildCityTable(list);
        return list;
    }();
    return cities;
}

// The flight's own airline by its full name, as the result pages show it.
std::string FullAirline(const CTicketInfo& offer) { return ToUtf8(AirlineOfOffer(offer).m_strName); }

std::string Place(const std::string& gbkPlace)
{
    // The lookup runs on the GBK text; when no airport is found, the place text itself is
    // converted and shown.
    const std::string airport = FindAirportName(Cities(), gbkPlace);
    return ToUtf8(airport.empty() ? gbkPlace : airport);
}

// "00:05+1" for a flight that lands the day after it leaves, as the pages show it.
std::string ArrivalText(const CTicketInfo& offer)
{
    return ToUtf8(offer.m_strArrTime) + (ArrivesNextDay(offer.m_strDepTime, offer.m_strArrTime) ? "+1" : "");
}

// A price that PriceValue cannot read shows as a dash; a price it reads as 1234 shows as ¥1234.
std::string Yuan(const std::string& price)
{
    const std::optional<long> value = PriceValue(price);
    return value ? u8"¥" + std::to_string(*value) : std::string(u8"—");
}

} // namespace

// Characters of three or more bytes count two columns, and one- or two-byte characters count one,
// so "ab中" gives 1+1+2 = 4. A character cut short at the end still counts, because i steps past
// size and the loop ends.
size_t DisplayColumns(const std::string& utf8)
{
    size_t columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t len = CharLength(static_cast<unsigned char>(utf8[i]));
        columns += len >= 3 ? 2 : 1;
        i += len;
    }
    return columns;
}

// Stops before the first character that would go past `columns`. For example, "ab中文" with 5
// columns gives "ab中" (4 columns), since 文 would make it 6. The min guards against a last
// character whose length runs past the end of the string.
std::string FitColumns(const std::string& utf8, size_t columns)
{
    size_t used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t len = CharLength(static_cast<unsigned char>(utf8[i]));
        const size_t width = len >= 3 ? 2 : 1;
        if (used + width > columns)
            break;
        used += width;
        i += len;
    }
    return utf8.substr(0, std::min(i, utf8.size()));
}

// Works in two passes: column widths are measured over the header and every row, then each row is
// padded to them. Cells beyond the header's count are neither measured nor printed.
void PrintAlignedTable(std::ostream& out, const std::vector<std::string>& header,
    const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rightAligned)
{
    std::vector<size_t> widths(header.size(), 0);
    auto measure = [&widths](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], DisplayColumns(row[i]));
    };
    measure(header);
    for (const auto& row : rows)
        measure(row);
    auto print = [&](const std::vector<std::string>& row) {
        std::string line;
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            // The fill cannot go negative, because measure already made widths[i] at least this
            // cell's width. Right-aligned cells are padded on the left; other cells are padded on
            // the right except the last one, so lines end without trailing spaces.
            const std::string fill(widths[i] - DisplayColumns(row[i]), ' ');
            const bool right = std::find(rightAligned.begin(), rightAligned.end(), i) != rightAligned.end();
            line += right ? fill + row[i] : row[i] + (i + 1 < row.size() ? fill : "");
            if (i + 1 < row.size())
                line += "  ";
        }
        out << line << "\n";
    };
    print(header);
    for (const auto& row : rows)
        print(row);
}

std::string OutcomeWordsUtf8(const CSiteOutcome& outcome)
{
    std::string words = ::OutcomeWords(outcome);
    // The separator literal is deliberately not u8: it is joined in the library's own encoding,
    // with kBlockedAdvice and the outcome words, before the single ToUtf8 conversion.
    if (outcome.m_nState == SiteState::Blocked)
        words += std::string("：") + kBlockedAdvice;
    return ToUtf8(words);
}

void PrintRoundTrips(std::ostream& out, const std::vector<CRoundTrip>& pairs)
{
    // With no pairs, a single line is printed and no table.
    if (pairs.empty()) {
        out << u8"往返组合：去程和返程没有可以组合的报价\n\n";
        return;
    }
    out << u8"往返组合（总价最低的 " << pairs.size() << u8" 个）\n\n";
    std::vector<std::vector<std::string>> rows;
    // A ten-character date keeps only its last five characters. An offer with no agent shows its
    // company name followed by the official-site word.
    auto leg = [](const std::string& total, const char* which, const CTicketInfo& o) {
        return std::vector<std::string> { total,
            which + ToUtf8(o.m_strDate.size() == 10 ? o.m_strDate.substr(5) : o.m_strDate), ToUtf8(o.m_strFlightNo),
            FullAirline(o), ToUtf8(o.m_strDepTime), ArrivalText(o), Place(o.m_strDepPlace), Place(o.m_strArrPlace),
            o.m_strAgent.empty() ? ToUtf8(o.m_strCompany) + u8"官网" : ToUtf8(o.m_strAgent), Yuan(o.m_strPrice) };
    };
    for (const CRoundTrip& pair : pairs) {
        // The total appears only on the outbound row and the return row's total cell is empty;
        // columns 0 and 9 (total and price) are right-aligned.
        rows.push_back(leg(u8"¥" + pair.Total(), u8"去程 ", *pair.m_pOutbound));
        rows.push_back(leg("", u8"返程 ", *pair.m_pReturn));
    }
    PrintAlignedTable(out,
        { u8"总价", u8"行程", u8"航班", u8"航空公司", u8"起飞", u8"到达", u8"出发机场", u8"到达机场", u8"售票方",
            u8"价格" },
        rows, { 0, 9 });
    out << "\n";
}

void PrintSearchTable(std::ostream& out, const std::vector<CFarewiseInfo>& records, const CRoundTripTable* roundTrips)
{
    for (const CFarewiseInfo& r : records) {
        out << ToUtf8(r.m_strDepCity) << " " << ToUtf8(r.m_strDepCode) << u8" → " << ToUtf8(r.m_strArrCity) << " "
            << ToUtf8(r.m_strArrCode) << "  " << ToUtf8(r.m_strDate) << u8"   最低价 " << Yuan(r.m_strMinPrice)
            << u8"   代理最低价 " << Yuan(r.m_strAgentMinPrice) << "\n\n";

        // The rows the pages show: offers with a sound price, cheapest first.
        std::vector<std::pair<long, const CTicketInfo*>> offers;
        // Offers whose price PriceValue cannot read are left out of the table; stable_sort keeps
        // offers with equal prices in the record's order.
        for (const CTicketInfo& o : r.m_listTickets)
            if (const std::optional<long> price = PriceValue(o.m_strPrice))
                offers.emplace_back(*price, &o);
        std::stable_sort(offers.begin(), offers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::vector<std::string>> rows;
        for (const auto& [price, o] : offers)
            rows.push_back({ ToUtf8(o->m_strFlightNo), FullAirline(*o), ToUtf8(o->m_strDepTime), ArrivalText(*o),
                Place(o->m_strDepPlace), Place(o->m_strArrPlace), ToUtf8(o->m_strPlaneType), std::to_string(price),
                o->m_strAgent.empty() ? std::string(u8"官网") : ToUtf8(o->m_strAgent) });
        if (rows.empty())
            out << u8"没有找到报价\n";
        else
            PrintAlignedTable(out,
                { u8"航班", u8"航空公司", u8"起飞", u8"到达", u8"出发机场", u8"到达机场", u8"机型", u8"价格",
                    u8"售票方" },
                rows, { 7 });

        std::vector<std::vector<std::string>> sites;
        // Site names and outcomes are paired by index, up to the shorter of the two lists. Sites
        // in the NotAsked state are skipped, and seconds are printed with one decimal place.
        for (size_t i = 0; i < r.m_strSiteName.size() && i < r.m_siteOutcome.size(); ++i) {
            const CSiteOutcome& o = r.m_siteOutcome[i];
            if (o.m_nState == SiteState::NotAsked)
                continue;
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%.1f", o.m_dSeconds);
            sites.push_back({ ToUtf8(r.m_strSiteName[i]), OutcomeWordsUtf8(o), seconds });
        }
        if (!sites.empty()) {
            out << "\n";
            PrintAlignedTable(out, { u8"网站", u8"结果", u8"秒" }, sites, { 2 });
        }
        out << "\n"
            << u8"航空公司页  " << r.m_strResultFile << "\n"
            << u8"代理页      " << r.m_strAgentFile << "\n"
            << u8"比价页      " << ComparePagePath(r.m_strResultFile) << "\n\n";
        // The match is by address, so pReturn must point into this same records vector for the
        // pairs to appear, and then only after that record.
        if (roundTrips && roundTrips->pReturn == &r)
            PrintRoundTrips(out, roundTrips->pairs);
    }
}

} // namespace cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "days_table.h"

#include "cli_common.h"
#include "history/price_history.h"
#include "records/price_rule.h"
#include "shell/search_form.h"

#include <ctime>
#include <ostream>

namespace cli {

namespace {

// "周一" ... "周日" of a "%Y-%m-%d" date (GBK); "" for no date.
std::string Weekday(const std::string& date)
{
    // Indexed by tm_wday, where 0 is Sunday.
    static const char* const kNames[] = { "周日", "周一", "周二", "周三", "周四", "周五", "周六" };
    if (!IsCalendarDate(date))
        return "";
    std::tm t {};
    t.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(date.substr(8, 2));
    // Noon in UTC through timegm and gmtime_r keeps the weekday independent of the local time zone
    // and daylight saving.
    t.tm_hour = 12;
    const time_t when = timegm(&t);
    std::tm out {};
    gmtime_r(&when, &out);
    return kNames[out.tm_wday];
}

// A site that did not answer, in the chips' words (GBK); "" for one that did.
std::string UnansweredWords(const CSiteOutcome& outcome)
{
    // Only these four states count as no answer; every other state gives an empty string.
    switch (outcome.m_nState) {
    case SiteState::TimedOut:
    case SiteState::Blocked:
    case SiteState::Stopped:
    case SiteState::Failed:
        return OutcomeWords(outcome);
    default:
        return "";
    }
}

// A price as the pages read it; 0 for none ("0", or text that is no price).
long Price(const std::string& text) { return PriceValue(text).value_or(0); }

// Zero, the value for no price, prints as a dash.
std::string PriceText(long price) { return price > 0 ? std::to_string(price) : "-"; }

} // namespace

void PrintDaysTable(std::ostream& out, const std::vector<CFarewiseInfo>& records)
{
    struct Row {
        std::string date, weekday, cheapestFrom, unanswered;
        long air = 0, agent = 0, lowest = 0;
    };
    // Rows are collected first because the cheapest date is known only after every record is read;
    // the second loop marks each row whose lowest equals it, so tied dates are all marked.
    std::vector<Row> rows;
    long cheapest = 0;
    for (const CFarewiseInfo& r : records) {
        Row row;
        row.date = r.m_strDate;
        row.weekday = ToUtf8(Weekday(r.m_strDate));
        row.air = Price(r.m_strMinPrice);
        row.agent = Price(r.m_strAgentMinPrice);
        const CTicketInfo* best = nullptr;
        // The best offer has the lowest positive price; with a strict comparison the first of
        // equal offers wins.
        for (const CTicketInfo& offer : r.m_listTickets)
            if (Price(offer.m_strPrice) > 0 && (best == nullptr || Price(offer.m_strPrice) < Price(best->m_strPrice)))
                best = &offer;
        if (best != nullptr) {
            row.lowest = Price(best->m_strPrice);
            row.cheapestFrom = ToUtf8(SiteOfOffer(*best) + " " + best->m_strFlightNo);
        }
        // Each outcome is paired with the site name at the same index.
        for (size_t i = 0; i < r.m_siteOutcome.size(); ++i) {
            const std::string words = UnansweredWords(r.m_siteOutcome[i]);
            if (!words.empty())
                row.unanswered += (row.unanswered.empty() ? "" : "  ") + ToUtf8(r.m_strSiteName[i] + " " + words);
        }
        // The cheapest mark follows the offers' lowest, not the airline or agent minimum, and rows
        // with no priced offer never set it.
        if (row.lowest > 0 && (cheapest == 0 || row.lowest < cheapest))
            cheapest = row.lowest;
        rows.push_back(std::move(row));
    }
    const size_t kDate = 12, kWeekday = 6, kPrice = 10, kFrom = 20, kMark = 6;
    // The header and the mark are written here as UTF-8; the rest comes from
    // the program's GBK text.
    out << Pad(u8"日期", kDate) << Pad(u8"星期", kWeekday) << Pad(u8"官网最低", kPrice) << Pad(u8"代理最低", kPrice)
        << Pad(u8"最低价来自", kFrom) << Pad(u8"标记", kMark) << u8"未应答的网站\n";
    for (const Row& row : rows) {
        const std::string mark = row.lowest > 0 && row.lowest == cheapest ? u8"最低" : "";
        const std::string line = Pad(row.date, kDate) + Pad(row.weekday, kWeekday) + Pad(PriceText(row.air), kPrice)
            + Pad(PriceText(row.agent), kPrice) + Pad(row.cheapestFrom.empty() ? "-" : row.cheapestFrom, kFrom)
            + Pad(mark, kMark) + row.unanswered;
        // Trailing padding is cut, so a row with no mark or unanswered sites ends at its last
        // text; an all-space line would become empty.
        out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
}

} // namespace cli

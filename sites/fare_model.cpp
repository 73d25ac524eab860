// SPDX-License-Identifier: GPL-3.0-or-later
#include "fare_model.h"

#include <algorithm>

namespace {

// The days off around which fares climb. 元旦 and 国庆 fall on the same
// dates every year; 春节 follows the lunar calendar, so each year has its row.
// Sources: the days of 春节 (正月初一: 2025-01-29, 2026-02-17, 2027-02-06,
// 2028-01-26) from the Chinese calendar as the Purple Mountain Observatory
// publishes it; the days off from the State Council's yearly notice on
// holiday arrangements (2025: 01-28 to 02-04; 2026: 02-15 to 02-23) under the
// national holiday rules (全国年节及纪念日放假办法, as revised in 2024). For
// 2027 and 2028 no notice was at hand: 除夕 to 初六 is assumed, as most years
// give. 元旦 is taken as three days (the day and the weekend usually joined to
// it), 国庆 as 10-01 to 10-07.
struct Holiday {
    int year; // 0: every year
    int month; // first day off
    int day;
    int days; // days off in a row
    int lead; // days before the first that are dearer, more so as it nears
};
const Holiday kHolidays[] = {
    { 0, 1, 1, 3, 4 }, // 元旦
    { 0, 10, 1, 7, 5 }, // 国庆
    { 2025, 1, 28, 8, 14 }, // 春节: travellers go home up to two weeks ahead
    { 2026, 2, 15, 9, 14 },
    { 2027, 2, 5, 7, 14 },
    { 2028, 1, 25, 7, 14 },
};

// The eve of a holiday is the dearest day to leave; the first day off is as
// dear, the last one dear again with everyone coming back.
constexpr int kLeadStartPerMille = 1100;
constexpr int kEvePerMille = 1450;
constexpr int kFirstDayPerMille = 1450;
constexpr int kLastDayPerMille = 1350;
constexpr int kHolidayPerMille = 1250;

int HolidayEffect(long day, long first, const Holiday& h)
{
    const long last = first + h.days - 1;
    if (day >= first && day <= last)
        return day == first ? kFirstDayPerMille : day == last ? kLastDayPerMille : kHolidayPerMille;
    const long before = first - day;
    if (before < 1 || before > h.lead)
        return 1000;
    if (h.lead == 1)
        return kEvePerMille;
    return static_cast<int>(
        kLeadStartPerMille + (kEvePerMille - kLeadStartPerMille) * (h.lead - before) / (h.lead - 1));
}

} // namespace

uint64_t StableHash(std::initializer_list<std::string_view> parts)
{
    uint64_t h = 1469598103934665603ULL;
    for (std::string_view part : parts) {
        for (unsigned char c : part) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        h ^= 0xFF; // keeps ("ab", "c") apart from ("a", "bc")
        h *= 1099511628211ULL;
    }
    // Final mix: FNV's low bits are weak for the small moduli used below.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

long CivilDayNumber(int year, int month, int day)
{
    const long y = year - (month <= 2);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilDate(long dayNumber, int* year, int* month, int* day)
{
    const long z = dayNumber + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

int WeekdayPerMille(int weekday)
{
    // Monday ... Sunday: the business traveller's Friday out and Sunday back
    // are the dear days, Tuesday and Wednesday the cheap ones.
    static const int kPerMille[] = { 1000, 900, 920, 980, 1150, 960, 1120 };
    if (weekday < 1 || weekday > 7)
        return 1000;
    return kPerMille[weekday - 1];
}

int AdvancePerMille(long daysAhead)
{
    if (daysAhead < 0)
        return 1000;
    if (daysAhead <= 1)
        return 1600;
    if (daysAhead <= 6)
        return static_cast<int>(1450 - 50 * (daysAhead - 2));
    // From a week ahead to six weeks ahead the cheap classes open up bit by bit.
    if (daysAhead <= 44)
        return static_cast<int>(1000 - 150 * (daysAhead - 7) / 37);
    return 850;
}

int HolidayPerMille(long day)
{
    int year = 0, month = 0, dayOfMonth = 0;
    CivilDate(day, &year, &month, &dayOfMonth);
    int effect = 1000;
    for (const Holiday& h : kHolidays) {
        // A fixed-date holiday of next year starts its lead in this year's December.
        for (int y : { year, year + 1 }) {
            if (h.year != 0 && h.year != y)
                continue;
            effect = std::max(effect, HolidayEffect(day, CivilDayNumber(y, h.month, h.day), h));
        }
    }
    return effect;
}

int DemandPerMille(long day, long today)
{
    const int weekday = static_cast<int>(((day + 3) % 7 + 7) % 7) + 1; // 1970-01-01 was a Thursday
    const long perMille = static_cast<long>(WeekdayPerMille(weekday)) * AdvancePerMille(day - today) / 1000
        * HolidayPerMille(day) / 1000;
    return static_cast<int>(perMille);
}

int SitePerMille(std::string_view site) { return 985 + static_cast<int>(StableHash({ "site", site }) % 7) * 5; }

int ScalePercent(long percent, long perMille, int ceiling)
{
    const long scaled = (percent * perMille + 500) / 1000;
    return static_cast<int>(std::clamp(scaled, static_cast<long>(kFloorPercent), static_cast<long>(ceiling)));
}

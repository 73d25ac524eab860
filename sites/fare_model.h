// SPDX-License-Identifier: GPL-3.0-or-later
// How a simulated fare moves from day to day, as fares on Chinese domestic
// routes do: dearer on Fridays and Sundays, cheaper mid-week, cheaper far
// ahead and dearest in the last days, dearest around 元旦, 春节 and 国庆, and
// each site a little dearer or cheaper than the next. Factors are whole
// numbers per mille (1000 leaves a fare as it is), so a fare comes out the
// same on every machine.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Shares of the full economy fare, in percent, between which a discounted
// cabin is sold: below the lowest booking class (R, 3折) no site sells, and a
// discount is never dearer than the full fare itself.
inline constexpr int kFloorPercent = 30;
inline constexpr int kFullPercent = 100;

// A hash that is the same on every machine and every run, so the generated
// fares never change between runs (std::hash promises neither).
uint64_t StableHash(std::initializer_list<std::string_view> parts);

// Days since 1970-01-01 of a civil (proleptic Gregorian) date, and back.
long CivilDayNumber(int year, int month, int day);
void CivilDate(long dayNumber, int* year, int* month, int* day);

// 1 for Monday ... 7 for Sunday.
int WeekdayPerMille(int weekday);
// Days from the simulator's today to the departure. A date already past (the
// saved pages of old searches ask for such dates) has no advance effect.
int AdvancePerMille(long daysAhead);
// Day numbers as COfferGenerator::ParseDate gives them; 1000 outside the
// holidays and the days that lead up to them.
int HolidayPerMille(long day);
// The three together: how much dearer than usual the day's fares are.
int DemandPerMille(long day, long today);

// Each site's own level, the same for every route and day: 985 ... 1015, so
// that a site is a little dearer or cheaper than the next, not always so.
int SitePerMille(std::string_view site);

// `percent` scaled by `perMille`, rounded, within kFloorPercent ... `ceiling`.
int ScalePercent(long percent, long perMille, int ceiling = kFullPercent);

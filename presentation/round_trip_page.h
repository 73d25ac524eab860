// SPDX-License-Identifier: GPL-3.0-or-later
// The round-trip page of a search with a return date: the cheapest pairs of
// an outbound and a return offer, their total first, each offer with its own
// booking link. Rewritten whenever either leg's pages are.
#pragma once
#include "records/city_table.h"
#include "records/records.h"

#include <string>
#include <string_view>

// The pairs the page lists at most for each of its views (every pair, the
// same airline, the same airport, both).
inline constexpr size_t kRoundTripPagePairs = 50;

// The round-trip page beside the outbound's airline page: "X.html" gives "X_ROUNDTRIP.html".
std::string RoundTripPagePath(std::string_view outboundResultFile);

// Writes the page of the two legs to RoundTripPagePath(outbound.m_strResultFile).
// False when the city table is missing or the page could not be written.
bool RenderRoundTripPage(const CityList* cities, const CFarewiseInfo& outbound, const CFarewiseInfo& back);

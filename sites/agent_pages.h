// SPDX-License-Identifier: GPL-3.0-or-later
// What the two simulated travel agents share: they search by city code and
// print the airlines, airports and aircraft in their own words rather than the
// timetable's, so a parser of an agent page meets the names it meets live.
#pragma once
#include "site_context.h"

#include <httplib.h>

#include <string>
#include <string_view>

// The route under the given parameter names. Agents sell cities, not
// airports: "BJS" is every Beijing airport, "SHA" both Shanghai airports and
// "CTU" both Chengdu ones.
// False when a code is not three capital letters or the date is no date.
bool ReadAgentRouteQuery(
    const httplib::Request& req, const char* depKey, const char* arrKey, const char* dateKey, COfferQuery* query);

// "东航" for "东方航空", "国航" for "中国国航", ...; GBK in and out.
std::string AgentAirlineName(std::string_view company);
// "首都国际机场" for "北京首都机场", "南苑机场" for "北京南苑机场": the
// city is left out and the international airports say so.
std::string AgentAirportName(std::string_view airport, std::string_view city);
// "波音738" for "738", "空客320" for "320"; other codes as they are.
std::string AgentPlaneName(std::string_view code);
// Whole yuan with a thousands separator: "1,130".
std::string FareWithSeparator(int yuan);

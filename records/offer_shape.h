// SPDX-License-Identifier: GPL-3.0-or-later
// What the fields of a priced offer may hold before it reaches a search
// record. A site that changed its layout can put any text in any field (an
// airport name where the flight number was, a price where the time was); such
// an offer is no offer, however sound its price. Only what cannot be the field
// is refused: sites print times and numbers loosely ("8:", "830"), and a field
// a site left out is kept empty, as the sites' own rules say.
#pragma once
#include <string_view>

// Empty, or a flight number whose designator (platform/site_registry.h
// FlightDesignator: two letters or digits, one of them a letter, after an
// optional "*") can be an airline's: "MU5101", "*MU5101", "3U8881 代码共享".
bool CouldBeFlightNumber(std::string_view text);

// Empty, or one or two digits, an optional ":" and up to two digits: "08:30",
// "8:", "830", "8". Letters and anything else are no time.
bool CouldBeTime(std::string_view text);

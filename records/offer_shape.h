// SPDX-License-Identifier: GPL-3.0-or-later
// What a priced offer must look like before it reaches a search record. A
// site that changed its layout can put any text in any field (an airport name
// where the flight number was, a price where the time was); such an offer is
// no offer, however sound its price.
#pragma once
#include <string_view>

// A flight number as the sites print it: two letters or digits, at least one
// of them a letter (MU, 3U, 9C), perhaps a blank, then three or four digits.
// A leading "*" (a shared flight) and a note after the digits ("MU5101
// 代码共享") are kept as the sites give them; a letter or digit right after
// the number is not.
bool IsFlightNumber(std::string_view text);

// A time of day as HH:MM, 00:00 to 23:59.
bool IsClockTime(std::string_view text);

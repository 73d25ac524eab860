// SPDX-License-Identifier: GPL-3.0-or-later
// What counts as a price: whole yuan from 1 to 99,999. Sites write fares with
// thousands separators ("1,130"), and a page or reply that changed its layout
// can put anything in the price field (a time, a JSON fragment, a number too
// long for any integer); only a sound price may reach the pages and the
// lowest prices.
#pragma once
#include <optional>
#include <string>
#include <string_view>

constexpr long kLowestSoundPrice = 1;
constexpr long kHighestSoundPrice = 99999;

// The price in plain digits ("1,130" and "01130" give "1130"), or "" when the
// text is not a sound price. Separators must group three digits each; blanks,
// signs and fractions are not read.
std::string SoundPrice(std::string_view text);
// The same price as a number of yuan, or none when the text is no sound price
// ("0", an offer's "no price", included). Whatever compares, stores or picks
// the lowest of prices reads them through this.
std::optional<long> PriceValue(std::string_view text);

// The text without control characters (bytes below 0x20 and DEL; GBK's
// second bytes never fall in that range). A line break or tab between two
// words becomes one blank, as a page shows it; at either end it goes.
std::string WithoutControlCharacters(std::string_view text);

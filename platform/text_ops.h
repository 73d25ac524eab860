// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-exact text operations on GBK text. Every extraction rule of the site
// parsers rests on these, so their edge behaviour is part of the contract:
// positions and lengths count bytes, and a search never starts on the second
// byte of a two-byte character.
#pragma once
#include <string>
#include <string_view>

namespace txt {

// Position of the first occurrence of `what` at or after `from`, or -1
// (also when `from` is negative or beyond the end, or `what` is empty).
int Find(std::string_view text, std::string_view what, int from = 0);
// first < 0 counts as 0, count < 0 as 0; cut at the end; first beyond the end gives "".
std::string Mid(std::string_view text, int first, int count);
std::string Mid(std::string_view text, int first);
std::string Left(std::string_view text, int n);
std::string Right(std::string_view text, int n);
// Every non-overlapping occurrence from the start; an empty `from` changes nothing.
// Returns the number of replacements.
int Replace(std::string& text, std::string_view from, std::string_view to);
// Inserts before `index`; an index beyond the end appends, a negative one prepends.
void Insert(std::string& text, int index, std::string_view what);
// atol: leading blanks, optional sign, digits up to the first non-digit; 0 without digits.
// A value beyond the range of long gives LONG_MAX or LONG_MIN.
long Atol(std::string_view text);
// atof: a decimal number with optional fraction and exponent; 0 when nothing converts.
double Atof(std::string_view text);
// Blanks (space, tab, CR, LF, VT, FF) removed from both ends.
std::string Trim(std::string_view text);
// ASCII letters in lower case, whatever the locale; other bytes stay as they
// are. For ASCII names (schemes, hosts, header names): a GBK trail byte that
// happens to be a capital letter is lowered too.
std::string LowerAscii(std::string text);

} // namespace txt

// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion between the program's internal text (GBK, code page 936) and UTF-8.
#pragma once
#include <string>
#include <string_view>

// A character that GBK cannot hold becomes "?", as the Windows conversion does;
// so does every byte of a malformed UTF-8 sequence.
std::string GbkFromUtf8(std::string_view utf8);
// A malformed GBK sequence becomes "?".
std::string Utf8FromGbk(std::string_view gbk);

// True when the byte starts a two-byte GBK character.
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

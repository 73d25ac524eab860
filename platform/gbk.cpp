// SPDX-License-Identifier: GPL-3.0-or-later
#include "gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

// The conversion is table-driven. Converting a whole run with iconv and
// skipping each character it refuses costs, on glibc, a fresh decode of up to
// 8,000 characters of the input per refused character (its multi-step
// converter finds the refused character's place by decoding again), so a
// page of characters GBK cannot hold took seconds per hundred kilobytes. The
// tables are filled by asking iconv about every character once, so the
// output stays exactly what iconv gives, character by character.

namespace {

// CP936 rather than GBK: it is the Windows code page, with the euro sign at 0x80.
constexpr const char* kCodePage = "CP936";

class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GBK and UTF-8");
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in` whole in one call: the output, or false when iconv refuses
    // any of it or leaves some of it unread.
    bool ConvertWhole(const char* in, size_t size, std::string* out)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* src = const_cast<char*>(in);
        size_t srcLeft = size;
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        if (rc == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out->assign(buffer, static_cast<size_t>(dst - buffer));
        return true;
    }

    // How a lone byte reads: converted, the start of a longer character
    // (iconv asks for more input), or refused.
    enum class Lone { kChar, kIncomplete, kRefused };
    Lone ConvertLone(char byte, std::string* out)
    {
        if (ConvertWhole(&byte, 1, out))
            return Lone::kChar;
        return errno == EINVAL ? Lone::kIncomplete : Lone::kRefused;
    }

private:
    iconv_t m_cd;
};

// The unit that is skipped, and marked with one "?", where the input holds
// no character the other side can hold: a malformed UTF-8 sequence is one
// unit up to its expected length as its first byte announces it, whatever
// that byte is worth.
size_t Utf8UnitLength(const unsigned char* p, size_t left)
{
    size_t want = 1;
    if (p[0] >= 0xF0 && p[0] <= 0xF4)
        want = 4;
    else if (p[0] >= 0xE0)
        want = 3;
    else if (p[0] >= 0xC2 && p[0] <= 0xDF)
        want = 2;
    else
        return 1;
    size_t n = 1;
    while (n < want && n < left && (p[n] & 0xC0) == 0x80)
        ++n;
    return n;
}

size_t GbkUnitLength(const unsigned char* p, size_t left)
{
    if (IsGbkLeadByte(p[0]) && left >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF)
        return 2;
    return 1;
}

// Each character of the Basic Multilingual Plane as GBK: a single byte as
// itself, two bytes as lead * 256 + trail. GBK holds nothing beyond it.
constexpr uint16_t kNoGbk = 0xFFFF; // FF FF is no GBK character

struct ToGbkTable {
    uint16_t m_code[0x10000];
    bool m_bAsciiSame; // every ASCII character is its own byte
};

std::unique_ptr<const ToGbkTable> BuildToGbkTable()
{
    Converter converter(kCodePage, "UTF-8");
    auto table = std::make_unique<ToGbkTable>();
    std::string out;
    for (uint32_t cp = 0; cp < 0x10000; ++cp) {
        table->m_code[cp] = kNoGbk;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        char in[3];
        size_t size = 0;
        if (cp < 0x80) {
            in[size++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            in[size++] = static_cast<char>(0xC0 | (cp >> 6));
            in[size++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            in[size++] = static_cast<char>(0xE0 | (cp >> 12));
            in[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            in[size++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        if (!converter.ConvertWhole(in, size, &out))
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
        if (out.size() == 1)
            table->m_code[cp] = bytes[0];
        else if (out.size() == 2 && !(bytes[0] == 0xFF && bytes[1] == 0xFF))
            table->m_code[cp] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    }
    table->m_bAsciiSame = true;
    for (uint32_t c = 0; c < 0x80; ++c)
        table->m_bAsciiSame = table->m_bAsciiSame && table->m_code[c] == c;
    return table;
}

const ToGbkTable& ToGbk()
{
    static const std::unique_ptr<const ToGbkTable> table = BuildToGbkTable();
    return *table;
}

// What each byte, and each pair that starts with a lead byte, gives in UTF-8.
struct Utf8Piece {
    char m_bytes[4];
    uint8_t m_nSize; // 0: no character
};

struct FromGbkTable {
    Utf8Piece m_single[256]; // a byte that is a character alone
    bool m_bLead[256]; // a byte that starts a two-byte character
    Utf8Piece m_pair[256][256]; // only the rows of lead bytes are filled
    bool m_bAsciiSame;
};

bool FillPiece(const std::string& out, Utf8Piece* piece)
{
    piece->m_nSize = 0;
    if (out.empty() || out.size() > sizeof piece->m_bytes)
        return false;
    std::memcpy(piece->m_bytes, out.data(), out.size());
    piece->m_nSize = static_cast<uint8_t>(out.size());
    return true;
}

std::unique_ptr<const FromGbkTable> BuildFromGbkTable()
{
    Converter converter("UTF-8", kCodePage);
    auto table = std::make_unique<FromGbkTable>();
    std::string out;
    for (unsigned lead = 0; lead < 256; ++lead) {
        table->m_single[lead].m_nSize = 0;
        table->m_bLead[lead] = false;
        const Converter::Lone lone = converter.ConvertLone(static_cast<char>(lead), &out);
        if (lone == Converter::Lone::kChar) {
            FillPiece(out, &table->m_single[lead]);
            continue;
        }
        if (lone != Converter::Lone::kIncomplete)
            continue;
        table->m_bLead[lead] = true;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[2] = { static_cast<char>(lead), static_cast<char>(trail) };
            Utf8Piece& piece = table->m_pair[lead][trail];
            piece.m_nSize = 0;
            if (converter.ConvertWhole(pair, 2, &out))
                FillPiece(out, &piece);
        }
    }
    table->m_bAsciiSame = true;
    for (unsigned c = 0; c < 0x80; ++c)
        table->m_bAsciiSame = table->m_bAsciiSame && table->m_single[c].m_nSize == 1
            && static_cast<unsigned char>(table->m_single[c].m_bytes[0]) == c;
    return table;
}

const FromGbkTable& FromGbk()
{
    static const std::unique_ptr<const FromGbkTable> table = BuildFromGbkTable();
    return *table;
}

// Copies the ASCII run at `*p` (eight bytes at a time) and returns its end.
const unsigned char* CopyAscii(const unsigned char* p, const unsigned char* end, char** out)
{
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits)
            break;
        std::memcpy(*out, p, 8);
        *out += 8;
        p += 8;
    }
    while (p < end && *p < 0x80)
        *(*out)++ = static_cast<char>(*p++);
    return p;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

std::string GbkFromUtf8(std::string_view utf8)
{
    const ToGbkTable& table = ToGbk();
    // Never longer than the input: a character of n UTF-8 bytes gives at
    // most n GBK bytes, and a skipped unit one "?".
    std::string out(utf8.size(), '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = p + utf8.size();
    while (p < end) {
        if (table.m_bAsciiSame && *p < 0x80) {
            p = CopyAscii(p, end, &o);
            continue;
        }
        const unsigned c = *p;
        const size_t left = static_cast<size_t>(end - p);
        uint32_t cp = 0;
        size_t size = 0;
        if (c < 0x80) {
            cp = c;
            size = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (left >= 2 && IsContinuation(p[1])) {
                cp = (c & 0x1F) << 6 | (p[1] & 0x3F);
                size = 2;
            }
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (left >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
                cp = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                // Overlong forms and surrogates are malformed.
                if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF))
                    size = 3;
            }
        } else if (c >= 0xF0 && c <= 0xF7) {
            // Beyond the BMP GBK holds nothing, but iconv drops some
            // characters (the language tags) instead of refusing them: rare
            // enough to ask it each time.
            if (left >= 4 && IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3])) {
                thread_local Converter converter(kCodePage, "UTF-8");
                std::string gbk;
                if (converter.ConvertWhole(reinterpret_cast<const char*>(p), 4, &gbk) && gbk.size() <= 4) {
                    std::memcpy(o, gbk.data(), gbk.size());
                    o += gbk.size();
                    p += 4;
                    continue;
                }
            }
        }
        const uint16_t code = size != 0 ? table.m_code[cp] : kNoGbk;
        if (code == kNoGbk) {
            *o++ = '?';
            p += Utf8UnitLength(p, left);
            continue;
        }
        if (code > 0xFF)
            *o++ = static_cast<char>(code >> 8);
        *o++ = static_cast<char>(code & 0xFF);
        p += size;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Utf8FromGbk(std::string_view gbk)
{
    const FromGbkTable& table = FromGbk();
    // A pair gives at most four bytes, a single byte at most four: grown as
    // needed, starting from what Chinese text takes (three bytes a pair).
    std::string out(gbk.size() + gbk.size() / 2 + 16, '\0');
    char* o = out.data();
    char* limit = out.data() + out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const unsigned char* const end = p + gbk.size();
    while (p < end) {
        if (limit - o < 16 + 8) {
            const size_t used = static_cast<size_t>(o - out.data());
            out.resize(out.size() * 2 + 64);
            o = out.data() + used;
            limit = out.data() + out.size();
        }
        if (table.m_bAsciiSame && *p < 0x80) {
            // At most the room left, less a character's worth.
            const size_t room = static_cast<size_t>(limit - o) - 8;
            const unsigned char* stop = p + std::min(static_cast<size_t>(end - p), room);
            p = CopyAscii(p, stop, &o);
            continue;
        }
        const size_t left = static_cast<size_t>(end - p);
        const Utf8Piece* piece = &table.m_single[*p];
        size_t size = 1;
        if (table.m_bLead[*p]) {
            piece = left >= 2 ? &table.m_pair[*p][p[1]] : nullptr;
            size = 2;
        }
        if (piece == nullptr || piece->m_nSize == 0) {
            *o++ = '?';
            p += GbkUnitLength(p, left);
            continue;
        }
        std::memcpy(o, piece->m_bytes, piece->m_nSize);
        o += piece->m_nSize;
        p += size;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

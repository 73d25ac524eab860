// SPDX-License-Identifier: GPL-3.0-or-later
#include "gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

// iconv descriptors are not thread-safe, so each thread and direction owns one.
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

    // Converts, replacing each input unit that cannot be converted with "?".
    // nextUnit tells how many input bytes form the unit at a position.
    template <typename NextUnit> std::string Convert(std::string_view in, NextUnit nextUnit)
    {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 8);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one unit of the input and mark it.
            size_t unit = nextUnit(reinterpret_cast<const unsigned char*>(src), srcLeft);
            src += unit;
            srcLeft -= unit;
            out.push_back('?');
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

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

} // namespace

std::string GbkFromUtf8(std::string_view utf8)
{
    // CP936 rather than GBK: it is the Windows code page, with the euro sign at 0x80.
    thread_local Converter converter("CP936", "UTF-8");
    return converter.Convert(utf8, Utf8UnitLength);
}

std::string Utf8FromGbk(std::string_view gbk)
{
    thread_local Converter converter("UTF-8", "CP936");
    return converter.Convert(gbk, GbkUnitLength);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "variant.h"

#include "gbk.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::string Format(const char* format, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Currency: four implied decimals; trailing zeros of the fraction are not shown,
// the way the default locale prints a currency amount without its symbol.
std::string CurrencyText(int64_t scaled)
{
    bool negative = scaled < 0;
    uint64_t magnitude = negative ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04u", static_cast<unsigned>(fraction));
        std::string digits(buffer);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return negative ? "-" + text : text;
}

bool DateParts(double days, std::tm& out)
{
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0)
        return false;
    // 1899-12-30 is 25,569 days before 1970-01-01.
    long long whole = static_cast<long long>(std::floor(days));
    std::time_t seconds = static_cast<std::time_t>((whole - 25569LL) * 86400LL);
    return gmtime_r(&seconds, &out) != nullptr;
}

} // namespace

std::string VariantToText(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::I2:
    case Variant::Kind::I4:
    case Variant::Kind::Bool:
    case Variant::Kind::UI1:
        return std::to_string(value.IntValue());
    case Variant::Kind::R4:
    case Variant::Kind::R8:
        return Format("%f", value.RealValue());
    case Variant::Kind::Cy:
        return CurrencyText(value.IntValue());
    case Variant::Kind::Date: {
        std::tm parts{};
        if (!DateParts(value.RealValue(), parts))
            return "";
        static const char* const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"};
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s,%s%02d,%d", weekdays[parts.tm_wday], months[parts.tm_mon],
                      parts.tm_mday, parts.tm_year + 1900);
        return buffer;
    }
    case Variant::Kind::Bstr:
        return GbkFromUtf8(value.StringUtf8());
    default:
        return "";
    }
}

std::string VariantChangeToText(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
        return "";
    case Variant::Kind::Null:
        throw VariantConversionError("a null value has no text");
    case Variant::Kind::Dispatch:
        throw VariantConversionError("an object reference has no text");
    case Variant::Kind::R4:
    case Variant::Kind::R8:
        // The shortest text that reads back as the same value, as a string change gives it.
        for (int precision = 1; precision <= 17; ++precision) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, value.RealValue());
            if (std::strtod(buffer, nullptr) == value.RealValue())
                return buffer;
        }
        return Format("%.17g", value.RealValue());
    case Variant::Kind::Date: {
        std::tm parts{};
        if (!DateParts(value.RealValue(), parts))
            throw VariantConversionError("date out of range");
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d-%d-%d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
        return buffer;
    }
    default:
        return VariantToText(value);
    }
}

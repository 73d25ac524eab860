// SPDX-License-Identifier: GPL-3.0-or-later
// A value as a document attribute or property hands it back: the kinds that the
// text conversion distinguishes. Strings are held in UTF-8, as the document holds them.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

class Variant {
public:
    enum class Kind { Empty, Null, I2, I4, Bool, UI1, R4, R8, Cy, Date, Bstr, Dispatch };

    Variant() = default;
    static Variant Null() { return Variant(Kind::Null); }
    static Variant I2(int16_t v) { Variant r(Kind::I2); r.m_nInt = v; return r; }
    static Variant I4(int32_t v) { Variant r(Kind::I4); r.m_nInt = v; return r; }
    static Variant Bool(bool v) { Variant r(Kind::Bool); r.m_nInt = v ? -1 : 0; return r; }
    static Variant UI1(uint8_t v) { Variant r(Kind::UI1); r.m_nInt = v; return r; }
    static Variant R4(float v) { Variant r(Kind::R4); r.m_dReal = v; return r; }
    static Variant R8(double v) { Variant r(Kind::R8); r.m_dReal = v; return r; }
    // Currency: the value times 10,000, as the platform stores it.
    static Variant Cy(int64_t scaled) { Variant r(Kind::Cy); r.m_nInt = scaled; return r; }
    // Date: days since 1899-12-30, the fraction being the time of day.
    static Variant Date(double days) { Variant r(Kind::Date); r.m_dReal = days; return r; }
    static Variant Bstr(std::string utf8) { Variant r(Kind::Bstr); r.m_strUtf8 = std::move(utf8); return r; }
    // An object reference (an element, a collection): it has no text of its own.
    static Variant Dispatch() { return Variant(Kind::Dispatch); }

    Kind kind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    int64_t IntValue() const { return m_nInt; }
    double RealValue() const { return m_dReal; }
    const std::string& StringUtf8() const { return m_strUtf8; }

private:
    explicit Variant(Kind kind) : m_kind(kind) {}
    Kind m_kind = Kind::Empty;
    int64_t m_nInt = 0;
    double m_dReal = 0;
    std::string m_strUtf8;
};

class VariantConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GBK text of a variant; "" for every kind without a text rule.
std::string VariantToText(const Variant& value);
// GBK text of a variant changed to a string; raises VariantConversionError when
// the value cannot be changed (a null, an object reference).
std::string VariantChangeToText(const Variant& value);

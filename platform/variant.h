// SPDX-License-Identifier: GPL-3.0-or-later
// A value as a document attribute hands it back: a string (held in UTF-8, as
// the document holds it), null for a missing attribute, or empty.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>

class Variant {
public:
    enum class Kind { Empty, Null, Bstr };

    Variant() = default;
    static Variant Null() { return Variant(Kind::Null); }
    static Variant Bstr(std::string utf8)
    {
        Variant r(Kind::Bstr);
        r.m_strUtf8 = std::move(utf8);
        return r;
    }

    Kind kind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    const std::string& StringUtf8() const { return m_strUtf8; }

private:
    explicit Variant(Kind kind)
        : m_kind(kind)
    {
    }
    Kind m_kind = Kind::Empty;
    std::string m_strUtf8;
};

class VariantConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GBK text of a variant; "" for empty and null.
std::string VariantToText(const Variant& value);
// GBK text of a variant changed to a string; raises VariantConversionError when
// the value cannot be changed (a null).
std::string VariantChangeToText(const Variant& value);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "variant.h"

#include "gbk.h"

std::string VariantToText(const Variant& value)
{
    // Only a string converts; Empty and Null give "".
    return value.kind() == Variant::Kind::Bstr ? GbkFromUtf8(value.StringUtf8()) : "";
}

std::string VariantChangeToText(const Variant& value)
{
    if (value.IsNull())
        throw VariantConversionError("a null value has no text");
    return VariantToText(value);
}

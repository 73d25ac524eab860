// SPDX-License-Identifier: GPL-3.0-or-later
#include "html_escape.h"

std::string EscapeHtml(std::string_view text, HtmlApostrophe apostrophe)
{
    std::string out;
    // The 16 spare bytes cover a few references without regrowth; text with many special
    // characters still grows the string as needed.
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // With Kept the apostrophe is written back as it came.
            out += apostrophe == HtmlApostrophe::Escaped ? "&#39;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_plan.h"
#include "url_encode.h"

#include <cstdint>

namespace {

// The site's search form posts its page state back; the site accepts any state
// of the right form, so the program carries a fixed one: 6,572 Base64
// characters, 119 of them "+" or "/", so that it is 6,810 characters as sent.
std::string MakeViewState()
{
    static const char alnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const int length = 6572;
    const int specials = 119;
    std::string state = "/wEPDwUKLTkxNjM0NzY2Ng9kFgICAQ";
    uint32_t seed = 0x5C41B2Eu;
    int specialCount = 1;
    while (static_cast<int>(state.size()) < length) {
        int i = static_cast<int>(state.size());
        if (i % 55 == 0 && specialCount < specials) {
            state.push_back(specialCount % 2 ? '+' : '/');
            ++specialCount;
            continue;
        }
        seed = seed * 1103515245u + 12345u;
        state.push_back(alnum[(seed >> 16) % 62]);
    }
    return state;
}

} // namespace

const std::string& SichuanViewStateEncoded()
{
    static const std::string encoded = UrlEncode(MakeViewState());
    return encoded;
}

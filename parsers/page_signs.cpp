// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_signs.h"

namespace {

bool HasAny(std::string_view text, std::initializer_list<std::string_view> pieces)
{
    for (std::string_view piece : pieces)
        if (text.find(piece) != std::string_view::npos)
            return true;
    return false;
}

// A result page may carry a login box with a "验证码" field, so the bare word
// counts only in a title; the page's own words are more telling.
const std::initializer_list<std::string_view> kChallengeTitleSigns
    = { "安全验证", "验证码", "访问过于频繁", "人机验证" };
const std::initializer_list<std::string_view> kChallengeTextSigns
    = { "安全验证", "访问过于频繁", "请输入验证码", "请完成验证" };

} // namespace

bool IsChallengePage(const HtmlDocument& document)
{
    if (HasAny(document.Title(), kChallengeTitleSigns))
        return true;
    const HtmlElement body = document.Body();
    return body && HasAny(body.OuterText(), kChallengeTextSigns);
}

bool IsChallengeReply(std::string_view text) { return HasAny(text, kChallengeTextSigns) || HasAny(text, { "验证码" }); }

void NoteNoFlights(
    CParserWorker& worker, const HtmlDocument& document, std::initializer_list<std::string_view> messages)
{
    const HtmlElement body = document.Body();
    if (body && HasAny(body.OuterText(), messages))
        worker.m_pageSign = PageSign::NoFlights;
}

void NoteReplySigns(CParserWorker& worker, std::string_view reply, std::initializer_list<std::string_view> markers)
{
    if (HasAny(reply, markers))
        worker.m_pageSign = PageSign::NoFlights;
    else if (IsChallengeReply(reply))
        worker.m_pageSign = PageSign::Challenge;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "challenge.h"

#include "airline_pages.h"
#include "site_context.h"

#include <cctype>
#include <cstdlib>
#include <random>
#include <string_view>

namespace {

// The search a verification page interrupted, as its form carries it along.
struct InterruptedSearch {
    std::string strMethod; // "GET", "POST" (a form) or "XHR" (a page script's request)
    std::string strTarget; // path and query as sent
    std::string strBody; // a form's fields as sent (percent-encoded)
    std::string strReferer; // for "XHR": the page that asked
};

InterruptedSearch SearchOf(const httplib::Request& req)
{
    InterruptedSearch s;
    s.strTarget = req.target.empty() ? req.path : req.target;
    if (req.method != "POST") {
        s.strMethod = "GET";
    } else if (req.has_header("x-requested-with") || !IsFormPost(req)) {
        s.strMethod = "XHR";
        s.strReferer = req.get_header_value("Referer");
    } else {
        s.strMethod = "POST";
        s.strBody = req.body;
    }
    return s;
}

InterruptedSearch SearchFromForm(const httplib::Request& req)
{
    InterruptedSearch s;
    s.strMethod = SiteContext::Param(req, "back_method");
    s.strTarget = SiteContext::Param(req, "back_url");
    s.strBody = SiteContext::Param(req, "back_body");
    s.strReferer = SiteContext::Param(req, "back_referer");
    return s;
}

std::string Hidden(const char* name, const std::string& value)
{
    return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + HtmlEscaped(value) + "\">";
}

// The page text (GBK): a title and a form any person can pass, in the words
// such pages use.
std::string ChallengePage(const CChallenge& challenge, const InterruptedSearch& search, bool wrongCode)
{
    return std::string("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=utf-8\"><title>安全验证</title></head>\n<body>\n<div id=\"verify\" "
                       "class=\"verify-box\"><h2>安全验证</"
                       "h2>\n<p>您的访问过于频繁，为保证正常使用，请输入验证码后继续。</p>\n")
        + (wrongCode ? "<p class=\"verify-error\" id=\"verifyError\">验证码错误，请重新输入。</p>\n" : "")
        + "<p>验证码：<span id=\"captcha\" class=\"captcha\">" + challenge.m_strCode
        + "</span></p>\n<form id=\"verifyForm\" method=\"post\" action=\"" + kChallengeVerifyPath + "\">"
        + Hidden("back_method", search.strMethod) + Hidden("back_url", search.strTarget)
        + Hidden("back_body", search.strBody) + Hidden("back_referer", search.strReferer)
        + "\n<label>请输入验证码 <input type=\"text\" name=\"code\" id=\"code\" maxlength=\"4\" "
          "autocomplete=\"off\"></label> <input type=\"submit\" id=\"verifySubmit\" value=\"验证\">\n</form>\n"
          "</div>\n</body></html>\n";
}

void SendPage(const SiteContext& context, const CChallenge& challenge, const InterruptedSearch& search,
    httplib::Response& res, bool wrongCode)
{
    // UTF-8 like the replies the direct downloads read: the page may stand
    // in for one of them.
    context.SendUtf8Page(res, ChallengePage(challenge, search, wrongCode), challenge.m_nStatus);
}

// Only a path on this site, never a redirect elsewhere.
bool IsOwnTarget(const std::string& target) { return target.size() > 1 && target[0] == '/' && target[1] != '/'; }

} // namespace

CChallenge CChallenge::Make(const std::string& slug, int status)
{
    std::random_device device;
    std::mt19937 random(device());
    CChallenge c;
    c.m_strCode = std::to_string(1000 + random() % 9000);
    c.m_strCookieName = "verified_" + slug;
    for (int i = 0; i < 4; ++i)
        c.m_strCookieValue += std::to_string(random() % 100000);
    c.m_nStatus = status;
    return c;
}

int CChallenge::KeepForm(const std::string& target, const std::string& body) const
{
    std::lock_guard<std::mutex> lock(m_pForms->mutex);
    const int id = ++m_pForms->nLast;
    m_pForms->map[id] = { target, body };
    // A person passes a check now and then: the last few forms are enough.
    while (m_pForms->map.size() > 32)
        m_pForms->map.erase(m_pForms->map.begin());
    return id;
}

bool CChallenge::KeptForm(int id, std::string* target, std::string* body) const
{
    std::lock_guard<std::mutex> lock(m_pForms->mutex);
    auto it = m_pForms->map.find(id);
    if (it == m_pForms->map.end())
        return false;
    *target = it->second.first;
    *body = it->second.second;
    return true;
}

bool CChallenge::HasPass(const httplib::Request& req) const
{
    const std::string wanted = m_strCookieName + "=" + m_strCookieValue;
    for (size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
        const std::string header = req.get_header_value("Cookie", n);
        std::string_view cookies = header;
        while (!cookies.empty()) {
            const size_t semi = cookies.find(';');
            std::string_view pair = cookies.substr(0, semi);
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            if (pair == wanted)
                return true;
            cookies = semi == std::string_view::npos ? std::string_view() : cookies.substr(semi + 1);
        }
    }
    return false;
}

void SendChallengePage(const SiteContext& context, const CChallenge& challenge, const httplib::Request& req,
    httplib::Response& res, bool wrongCode)
{
    SendPage(context, challenge, SearchOf(req), res, wrongCode);
}

void InstallChallengeRoutes(httplib::Server& server, const SiteContext& context, const CChallenge& challenge)
{
    const SiteContext* c = &context;
    const CChallenge* ch = &challenge;
    server.Post(kChallengeVerifyPath, [c, ch](const httplib::Request& req, httplib::Response& res) {
        const InterruptedSearch search = SearchFromForm(req);
        if (SiteContext::Param(req, "code") != ch->m_strCode) {
            SendPage(*c, *ch, search, res, true);
            return;
        }
        res.set_header("Set-Cookie", ch->m_strCookieName + "=" + ch->m_strCookieValue + "; Path=/; HttpOnly");
        std::string back = "/";
        if (search.strMethod == "XHR") {
            // A script's request cannot be made again by the browser: back
            // to the page whose script made it.
            const std::string own = c->Address("/");
            if (search.strReferer.rfind(own, 0) == 0)
                back = search.strReferer.substr(own.size() - 1);
        } else if (search.strMethod == "POST" && IsOwnTarget(search.strTarget)) {
            back = std::string(kChallengeResumePath)
                + "?form=" + std::to_string(ch->KeepForm(search.strTarget, search.strBody));
        } else if (IsOwnTarget(search.strTarget)) {
            back = search.strTarget;
        }
        res.set_redirect(c->Address(back), 303);
    });
    // A redirect cannot post: this page posts the interrupted form again.
    server.Get(kChallengeResumePath, [c, ch](const httplib::Request& req, httplib::Response& res) {
        std::string target, body;
        if (!ch->KeptForm(std::atoi(SiteContext::Param(req, "form").c_str()), &target, &body)) {
            res.set_redirect(c->Address("/"), 303);
            return;
        }
        c->SendGbkPage(res, AutoPostPage("正在返回查询", target, body));
    });
}

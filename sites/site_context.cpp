// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_context.h"

#include "platform/gbk.h"
#include "platform/html_escape.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Each of the two filler halves is at least this many bytes (2 MiB). A huge HTML page therefore
// grows by a little over 4 MB, since each half ends on a whole block.
constexpr size_t kFillerHalf = 2 * 1024 * 1024;

// Passes each byte through unsigned char so that the high bytes of GBK or UTF-8 text are valid
// arguments to tolower; the length never changes, so positions found in the result index the
// original.
std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Site furniture of the time: hidden menus, news and help lists, ad slots.
// No tables, forms or inputs, so no parser mistakes it for flight data.
std::string GbkFillerBlocks(size_t bytes, int salt)
{
    std::string out;
    out.reserve(bytes + 1024);
    // Stops at the first block that reaches `bytes`, so the result can overshoot by part of one
    // block; the reserve allows for this.
    for (int n = 0; out.size() < bytes; ++n) {
        // Salt 1 numbers its links from 100000 and salt 2 from 200000, so the head and tail halves
        // do not repeat each other's links.
        const std::string id = std::to_string(salt * 100000 + n);
        out += "<div class=\"navbox\" style=\"display:none\"><ul>"
               "<li><a href=\"/news/20090316_"
            + id
            + ".html\">民航局发布2009年夏秋航季航班计划</a></li>"
              "<li><a href=\"/help/faq_"
            + id
            + ".html\">电子客票行程单如何报销？</a></li>"
              "<li><a href=\"/promo/"
            + id
            + ".html\">会员积分兑换免费机票，特价机票天天有</a></li>"
              "<li><a href=\"/notice/"
            + id
            + ".html\">关于调整国内航线燃油附加费的通知</a></li></ul>"
              "<p>客服热线24小时为您服务，网上值机、退改签请登录会员中心。Copyright 2009 All rights "
              "reserved.</p></div>\n";
        // An ad script follows blocks 0, 10, 20 and so on.
        if (n % 10 == 0)
            out += "<script type=\"text/javascript\">var adSlot_" + id + " = {id: " + id
                + ", w: 468, h: 60};</script>\n";
    }
    return out;
}

const std::string& Filler(bool utf8, bool tail)
{
    // Built on the first call and then kept for the whole run, about 8 MB in all. The UTF-8 halves
    // come from converting the GBK ones, so they are longer than kFillerHalf.
    static const std::string gbkHead = GbkFillerBlocks(kFillerHalf, 1);
    static const std::string gbkTail = GbkFillerBlocks(kFillerHalf, 2);
    static const std::string utf8Head = Utf8FromGbk(gbkHead);
    static const std::string utf8Tail = Utf8FromGbk(gbkTail);
    if (utf8)
        return tail ? utf8Tail : utf8Head;
    return tail ? gbkTail : gbkHead;
}

} // namespace

std::string WithHugeFiller(std::string_view body, const std::string& contentType)
{
    const std::string type = Lower(contentType);
    // Any other charset gets GBK filler.
    const bool utf8 = type.find("utf-8") != std::string::npos || type.find("utf8") != std::string::npos;
    // Puts filler just inside the body, so the content between stays whole. For
    // "<html><body><p>x</p></body></html>", afterOpen is 12 and close is 20: head filler goes
    // before "<p>", and tail filler goes before "</body>".
    if (type.find("html") != std::string::npos) {
        const std::string lower = Lower(body);
        size_t afterOpen = 0;
        size_t open = lower.find("<body");
        // Without a complete opening body tag, afterOpen stays 0 and the head filler leads the
        // whole page.
        if (open != std::string::npos && lower.find('>', open) != std::string::npos)
            afterOpen = lower.find('>', open) + 1;
        size_t close = lower.rfind("</body");
        // A missing closing tag, or one before the opening one, puts the tail filler at the very
        // end.
        if (close == std::string::npos || close < afterOpen)
            close = body.size();
        std::string out;
        out.reserve(body.size() + 2 * kFillerHalf + 4096);
        out.append(body.substr(0, afterOpen));
        out += Filler(utf8, false);
        out.append(body.substr(afterOpen, close - afterOpen));
        out += Filler(utf8, true);
        out.append(body.substr(close));
        return out;
    }
    // Two comments of spaces, one after any prolog and one after the document, sit where XML
    // allows comments outside the root element.
    if (type.find("xml") != std::string::npos) {
        size_t prolog = 0;
        if (body.substr(0, 5) == "<?xml") {
            size_t end = body.find("?>");
            prolog = end == std::string::npos ? 0 : end + 2;
        }
        const std::string comment(kFillerHalf, ' ');
        std::string out(body.substr(0, prolog));
        out += "<!--" + comment + "-->";
        out.append(body.substr(prolog));
        out += "<!--" + comment + "-->";
        return out;
    }
    // JSON and plain text: white space around the content keeps it valid.
    std::string out(kFillerHalf, '\n');
    out.append(body);
    out.append(kFillerHalf, ' ');
    return out;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a broken escape stays as it is.
std::string FormDecoded(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Turns a urlencoded body back into hidden inputs of a GBK form, which its script posts to
// `action` as soon as the page loads; the noscript button covers browsers without scripts. Names
// and values are decoded and then HTML-escaped.
std::string AutoPostPage(const std::string& title, const std::string& action, std::string_view formBody)
{
    std::string fields;
    while (!formBody.empty()) {
        size_t amp = formBody.find('&');
        std::string_view pair = formBody.substr(0, amp);
        // When no '&' is left, formBody becomes empty and the loop ends after this pair.
        formBody = amp == std::string_view::npos ? std::string_view() : formBody.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2", are skipped.
        if (pair.empty())
            continue;
        size_t eq = pair.find('=');
        std::string name = FormDecoded(pair.substr(0, eq));
        // A pair without '=' becomes a field with an empty value.
        std::string value = eq == std::string_view::npos ? std::string() : FormDecoded(pair.substr(eq + 1));
        fields += "<input type=\"hidden\" name=\"" + EscapeHtml(name) + "\" value=\"" + EscapeHtml(value) + "\">";
    }
    return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">"
           "<title>"
        + title
        + "</title></head><body>"
          "<form id=\"goair\" method=\"post\" accept-charset=\"GBK\" action=\""
        + EscapeHtml(action) + "\">" + fields
        + "<noscript><input type=\"submit\" value=\"继续\"></noscript></form>"
          "<script type=\"text/javascript\">document.getElementById('goair').submit();</script>"
          "</body></html>\n";
}

// Renames markup so that a parser keyed on the usual names finds nothing. In HTML, class="row
// cabin" becomes class="v2-row v2-cabin". In XML, "<FLIGHT>" and "</FLIGHT>" become "<v2_flight>"
// and "</v2_flight>", and only names that start with an uppercase letter are touched. In JSON,
// "price": becomes "v2_price":. Any other type is returned unchanged, before the message is
// reworded.
std::string ChangedLayout(std::string_view body, const std::string& contentType)
{
    const std::string type = Lower(contentType);
    // The verification page keeps its form: it is no result page.
    if (body.find(kChallengeVerifyPath) != std::string_view::npos)
        return std::string(body);
    // JSON and XML bodies are taken as UTF-8 here, so the GBK literals below are converted to
    // match the body's own bytes.
    const bool utf8 = type.find("utf-8") != std::string::npos || type.find("utf8") != std::string::npos
        || type.find("json") != std::string::npos || type.find("xml") != std::string::npos;
    std::string out(body);
    if (type.find("html") != std::string::npos) {
        // Every id, class and field name renamed: the same rows and cells,
        // none where the parser looks for them.
        static const std::regex attribute(R"(\b(id|class|name)=\"([^\"]*)\")", std::regex::icase);
        std::string renamed;
        auto last = out.cbegin();
        for (std::sregex_iterator it(out.cbegin(), out.cend(), attribute), end; it != end; ++it) {
            renamed.append(last, (*it)[0].first);
            std::string value;
            std::istringstream tokens((*it)[2].str());
            // Reading tokens collapses runs of white space to single spaces; an empty value stays
            // empty.
            for (std::string token; tokens >> token;)
                value += (value.empty() ? "" : " ") + std::string("v2-") + token;
            renamed += (*it)[1].str() + "=\"" + value + "\"";
            last = (*it)[0].second;
        }
        renamed.append(last, out.cend());
        out = std::move(renamed);
    } else if (type.find("xml") != std::string::npos) {
        static const std::regex element(R"(<(/?)([A-Z][A-Z0-9_]*))");
        std::string renamed;
        auto last = out.cbegin();
        for (std::sregex_iterator it(out.cbegin(), out.cend(), element), end; it != end; ++it) {
            renamed.append(last, (*it)[0].first);
            std::string name = Lower((*it)[2].str());
            renamed += "<" + (*it)[1].str() + "v2_" + name;
            last = (*it)[0].second;
        }
        renamed.append(last, out.cend());
        out = std::move(renamed);
    } else if (type.find("json") != std::string::npos) {
        static const std::regex key(R"re("(\w+)":)re");
        out = std::regex_replace(out, key, "\"v2_$1\":");
    } else {
        return out;
    }
    // The no-flights message is worded anew too.
    const std::string from = utf8 ? Utf8FromGbk("没有") : std::string("没有");
    const std::string to = utf8 ? Utf8FromGbk("暂无") : std::string("暂无");
    // Each search resumes after the inserted text, so a replacement is never matched again.
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

std::string SiteContext::Address(std::string_view pathAndQuery) const
{
    // pathAndQuery must begin with '/', since nothing is inserted between it and the host.
    return "http://" + m_strHost + std::string(pathAndQuery);
}

void SiteContext::SendReply(
    httplib::Response& res, std::string_view bytes, const std::string& contentType, int status) const
{
    res.status = status;
    // A body given whole is compressed by the server library whenever the
    // client accepts it, with brotli at its highest quality: for a browser,
    // 13 s of CPU on a 5 MB page before its first byte leaves. The sites of
    // the time sent their pages as they were; a provider's body is sent as it
    // is, in pieces, so that a stopping simulator need not wait for a slow
    // reader to take all of them.
    const std::string laidOut = m_bLayout ? ChangedLayout(bytes, contentType) : std::string(bytes);
    // Layout comes before filler, so the filler's own class names are never renamed.
    auto body = std::make_shared<const std::string>(m_bHuge ? WithHugeFiller(laidOut, contentType) : laidOut);
    if (body->empty()) {
        res.set_content(std::string(), contentType);
        return;
    }
    // The shared pointer keeps the body alive after this method returns. The library calls the
    // provider with the current offset and the bytes still to send; each call writes at most 64
    // KiB, and the library calls again until the whole body is sent.
    res.set_content_provider(body->size(), contentType,
        [body, stopping = m_fnStopping](size_t offset, size_t length, httplib::DataSink& sink) {
            constexpr size_t kPiece = 64 * 1024;
            // Checked before every piece, so a stopping simulator ends a slow transfer within one
            // piece; returning false abandons the answer.
            if (stopping && stopping())
                return false;
            return sink.write(body->data() + offset, std::min(length, kPiece));
        });
}

void SiteContext::SendGbkPage(httplib::Response& res, std::string_view gbkHtml, int status) const
{
    SendReply(res, gbkHtml, "text/html; charset=GBK", status);
}

void SiteContext::SendUtf8Page(httplib::Response& res, std::string_view gbkHtml, int status) const
{
    // The page is converted first, so layout and filler both see a UTF-8 content type and use
    // UTF-8 text.
    SendReply(res, Utf8FromGbk(gbkHtml), "text/html; charset=utf-8", status);
}

void SiteContext::SendNotFound(httplib::Response& res) const
{
    SendGbkPage(res,
        std::string("<html><head><title>404</title></head><body><h1>") + kNoSuchPageText + "</h1></body></html>", 404);
}

std::string SiteContext::Param(const httplib::Request& req, const std::string& key)
{
    // A missing parameter and an empty one both give an empty string.
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

bool IsFormPost(const httplib::Request& req)
{
    // A prefix test, case-sensitive, so "application/x-www-form-urlencoded; charset=GBK" also
    // counts.
    return req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
}

bool IsAirportCode(const std::string& code)
{
    // Exactly three uppercase letters: "PEK" passes, while "pek" and "PE1" do not.
    if (code.size() != 3)
        return false;
    for (char c : code)
        if (!std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool SiteContext::Challenged(const httplib::Request& req, httplib::Response& res) const
{
    // False lets the handler go on. True means res already holds the verification page, and the
    // caller must not answer again.
    if (!m_pChallenge || m_pChallenge->HasPass(req))
        return false;
    SendChallengePage(*this, *m_pChallenge, req, res);
    return true;
}

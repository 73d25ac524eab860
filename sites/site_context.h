// SPDX-License-Identifier: GPL-3.0-or-later
// What a simulated site's pages are built from: the shared offer generator,
// the site's own address, the home site's address, and the calls that send an
// answer. Every answer of a site goes through Send*: that is where the
// simulator inserts its oversized-page filler when a test asks for it, so a
// site's own code never deals with injected faults.
#pragma once
#include "challenge.h"
#include "offer_generator.h"
#include "price_shift.h"

#include <httplib.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class SiteContext {
public:
    std::string m_strSite; // the site key (GBK), or "home"
    int m_nPort = 0; // the site's own port
    std::string m_strHost; // "127.0.0.1:PORT", as the host settings hold it
    std::string m_strHomeSite; // "http://127.0.0.1:PORT" of the home site
    const COfferGenerator* m_pOffers = nullptr;
    // Shared by every site; the home site's control address sets them.
    CPriceShifts* m_pPriceShifts = nullptr;
    // Host ("127.0.0.1:PORT") of every booking site by site key, for pages
    // that link to a sister site.
    std::map<std::string, std::string> m_mapSiteHosts;
    // Set by the simulator for `--huge`: pages grow by several MB of filler.
    bool m_bHuge = false;
    // Set by the simulator for `--challenge`: a search without the site's
    // pass cookie is answered with the verification page.
    const CChallenge* m_pChallenge = nullptr;
    // Set by the simulator for `--layout`: result pages and replies in a
    // changed layout.
    bool m_bLayout = false;
    // True once the simulator is stopping; a long answer ends early then.
    std::function<bool()> m_fnStopping;

    // The generator's offers as this site sells them, with its price shift.
    CSiteOffers Offers() const { return CSiteOffers(*m_pOffers, m_pPriceShifts ? m_pPriceShifts->Get(m_strSite) : 0); }
    // With `--challenge` and no pass: answers `req` with the verification
    // page and gives true. Every search handler asks this first.
    bool Challenged(const httplib::Request& req, httplib::Response& res) const;
    // "http://" + host + pathAndQuery of this site.
    std::string Address(std::string_view pathAndQuery) const;

    // An HTML page built as GBK text, sent as it is with "charset=GBK", as most
    // Chinese sites of the time served their pages.
    void SendGbkPage(httplib::Response& res, std::string_view gbkHtml, int status = 200) const;
    // An HTML page built as GBK text, converted and sent with "charset=utf-8".
    void SendUtf8Page(httplib::Response& res, std::string_view gbkHtml, int status = 200) const;
    // Any other answer (XML, JSON, script), bytes as given.
    void SendReply(
        httplib::Response& res, std::string_view bytes, const std::string& contentType, int status = 200) const;
    // The plain page of a path the site does not serve.
    void SendNotFound(httplib::Response& res) const;

    // A query or form field as sent: percent-decoded bytes, which for the
    // Chinese names of the search plan are GBK. "" when absent.
    static std::string Param(const httplib::Request& req, const std::string& key);
};

// A request whose body comes as a form: the only body the form-posting sites read.
bool IsFormPost(const httplib::Request& req);
// Three capital letters, as every site's search form sends an airport.
bool IsAirportCode(const std::string& code);

// The same answer in the changed layout of `--layout`: ids, classes and
// field names of a page renamed, the elements of XML and the keys of JSON
// renamed, and the "no flights" words changed ("没有" becomes "暂无").
std::string ChangedLayout(std::string_view body, const std::string& contentType);

// A page (GBK) that posts the fields of a percent-encoded form body to
// `action` at once, in GBK, so the site gets the bytes it was sent before.
std::string AutoPostPage(const std::string& title, const std::string& action, std::string_view formBody);

// The text of the page a site gives for a path it does not serve.
inline constexpr const char kNoSuchPageText[] = "no such page";

// Wraps a page in filler: the same page with several MB of site furniture
// (hidden navigation, news lists, scripts) before and after its content, in
// the page's own encoding. Text that is no HTML is padded in a way that keeps
// it readable as XML or JSON.
std::string WithHugeFiller(std::string_view body, const std::string& contentType);

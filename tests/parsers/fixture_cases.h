// SPDX-License-Identifier: GPL-3.0-or-later
// The saved parser fixtures, one folder per site:
//   fixtures/<site>/<case>.html    a page as the worker browser holds it (UTF-8)
//   fixtures/<site>/<case>.reply   a direct-download reply (UTF-8 bytes)
//   fixtures/<site>/<case>.expected.json  {"count": N, "unreadable": N, "offers": [{field: text, ...}, ...]}
//   fixtures/<site>/<case>.request.json   optional request fields (depCity, arrCity,
//                                         depCode, arrCode, date, url) over the defaults
// and what the real dispatch finds in each, for the tests that hold those
// findings against the expected files or against each other.
#pragma once
#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "platform/http_fetch.h"
#include "platform/site_registry.h"
#include "requests/search_plan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;
// Kept in the order written, so that rewritten expected files differ only where the offers do.
using json = nlohmann::ordered_json;

// Fixture folder -> site key: the registry's slug names each site's folder.
inline const std::map<std::string, std::string>& SiteFolders()
{
    static const std::map<std::string, std::string> folders = [] {
        std::map<std::string, std::string> byFolder;
        for (const SiteInfo& site : SiteRegistry())
            byFolder[site.m_szSlug] = site.m_szKey;
        return byFolder;
    }();
    return folders;
}

struct FixtureCase {
    std::string folder;
    fs::path input;
    std::string name() const { return folder + "_" + input.stem().string(); }
    bool IsPage() const { return input.extension() == ".html"; }
};

inline std::vector<FixtureCase> FindCases()
{
    std::vector<FixtureCase> cases;
    // FAREWISE_TEST_DATA_DIR is tests/parsers.
    fs::path root = fs::path(FAREWISE_TEST_DATA_DIR) / "fixtures";
    if (!fs::exists(root))
        return cases;
    for (const auto& [folder, key] : SiteFolders()) {
        if (!fs::exists(root / folder))
            continue;
        std::vector<fs::path> inputs;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            auto ext = entry.path().extension();
            if (ext == ".html" || ext == ".reply")
                inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& input : inputs)
            cases.push_back({ folder, input });
    }
    return cases;
}

// A gtest parameter name from any text.
inline std::string TestName(std::string name)
{
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline json OfferToJson(const CTicketInfo& o)
{
    auto u = [](const std::string& s) { return Utf8FromGbk(s); };
    return json { { "flightNo", u(o.m_strFlightNo) }, { "planeType", u(o.m_strPlaneType) },
        { "company", u(o.m_strCompany) }, { "depTime", u(o.m_strDepTime) }, { "arrTime", u(o.m_strArrTime) },
        { "price", u(o.m_strPrice) }, { "depCode", u(o.m_strDepCode) }, { "arrCode", u(o.m_strArrCode) },
        { "depPlace", u(o.m_strDepPlace) }, { "arrPlace", u(o.m_strArrPlace) }, { "date", u(o.m_strDate) },
        { "agent", u(o.m_strAgent) }, { "remark", u(o.m_strRemark) } };
}

// What a search holds for `site` after its parser ran. "unreadable": offers
// the shared append step dropped for a price that is no price.
inline json FoundOffers(const CFarewiseInfo& search, const std::string& site)
{
    json found = { { "count", search.SiteCount(site) }, { "unreadable", search.SiteUnreadable(site) },
        { "offers", json::array() } };
    for (const CTicketInfo& offer : search.m_listTickets)
        found["offers"].push_back(OfferToJson(offer));
    return found;
}

// The fixture's input run through the real dispatch; a page is parsed with
// its elements capped at `maxDepth`.
inline json ParseFixture(const FixtureCase& c, size_t maxDepth = kMaxElementDepth)
{
    const std::string site = SiteFolders().at(c.folder);
    fs::path base = c.input;
    base.replace_extension();
    json request = json::object();
    if (fs::exists(base.string() + ".request.json"))
        request = json::parse(ReadAll(base.string() + ".request.json"));
    auto field = [&request](const char* key, const char* fallback) {
        auto it = request.find(key);
        return GbkFromUtf8(it != request.end() && it->is_string() ? it->get<std::string>() : fallback);
    };

    CFarewiseInfo search(field("depCity", u8"北京"), field("arrCity", u8"上海"), field("depCode", "PEK"),
        field("arrCode", "SHA"), field("date", "2009-06-27"), site + "&");
    BuildSearchPlan(search);
    EXPECT_EQ(search.m_listUrls.GetCount(), 1) << c.name();
    if (search.m_listUrls.GetCount() != 1)
        return json();
    CSavedPageWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    // The saved inputs are taken as the request's own values, without the plan's
    // per-site changes of names and codes.
    worker.m_request.m_strDepCity = search.m_strDepCity;
    worker.m_request.m_strArrCity = search.m_strArrCity;
    worker.m_request.m_strDepCode = search.m_strDepCode;
    worker.m_request.m_strArrCode = search.m_strArrCode;
    if (request.contains("url"))
        worker.m_request.m_strUrl = field("url", "");
    worker.m_pSearch = &search;
    if (c.IsPage())
        worker.m_pDocument = HtmlDocument::Parse(ReadAll(c.input), maxDepth);
    else
        worker.m_strReply = ReplyTextFromBytes(ReadAll(c.input));
    ParseSiteResult(worker);
    return FoundOffers(search, site);
}

} // namespace fixtures

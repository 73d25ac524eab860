// SPDX-License-Identifier: GPL-3.0-or-later
// Saved pages and replies beside their expected offers, one folder per site:
//   fixtures/<site>/<case>.html    a page as the worker browser holds it (UTF-8)
//   fixtures/<site>/<case>.reply   a direct-download reply (UTF-8 bytes)
//   fixtures/<site>/<case>.expected.json  {"count": N, "unreadable": N, "offers": [{field: text, ...}, ...]}
//   fixtures/<site>/<case>.request.json   optional request fields (depCity, arrCity,
//                                         depCode, arrCode, date, url) over the defaults
// Each case runs the real dispatch on the saved input. UPDATE_EXPECTED=1 rewrites
// the expected files from what the parsers give; review their diff like code.
#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "platform/http_fetch.h"
#include "platform/site_registry.h"
#include "requests/search_plan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
// Kept in the order written, so that rewritten expected files differ only where the offers do.
using json = nlohmann::ordered_json;

namespace {

// Fixture folder -> site key: the registry's slug names each site's folder.
const std::map<std::string, std::string>& SiteFolders()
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
};

std::vector<FixtureCase> FindCases()
{
    std::vector<FixtureCase> cases;
    // FAREWISE_TEST_DATA_DIR is this test folder (tests/parsers).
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

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Field(const json& j, const char* key, const char* fallback)
{
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? GbkFromUtf8(it->get<std::string>()) : GbkFromUtf8(fallback);
}

json OfferToJson(const CTicketInfo& o)
{
    auto u = [](const std::string& s) { return Utf8FromGbk(s); };
    return json { { "flightNo", u(o.m_strFlightNo) }, { "planeType", u(o.m_strPlaneType) },
        { "company", u(o.m_strCompany) }, { "depTime", u(o.m_strDepTime) }, { "arrTime", u(o.m_strArrTime) },
        { "price", u(o.m_strPrice) }, { "depCode", u(o.m_strDepCode) }, { "arrCode", u(o.m_strArrCode) },
        { "depPlace", u(o.m_strDepPlace) }, { "arrPlace", u(o.m_strArrPlace) }, { "date", u(o.m_strDate) },
        { "agent", u(o.m_strAgent) }, { "remark", u(o.m_strRemark) } };
}

// Differences reported by field path: "offers[3].price: expected 650, got 980".
void CompareByPath(const json& expected, const json& actual, const std::string& path, std::vector<std::string>& out)
{
    if (expected.is_object() && actual.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            CompareByPath(it.value(), actual.contains(it.key()) ? actual[it.key()] : json(),
                path.empty() ? it.key() : path + "." + it.key(), out);
        return;
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size())
            out.push_back(path + ": expected " + std::to_string(expected.size()) + " items, got "
                + std::to_string(actual.size()));
        for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
            CompareByPath(expected[i], actual[i], path + "[" + std::to_string(i) + "]", out);
        return;
    }
    if (expected != actual)
        out.push_back(path + ": expected " + expected.dump() + ", got " + actual.dump());
}

class ParserFixture : public ::testing::TestWithParam<FixtureCase> { };

} // namespace

TEST_P(ParserFixture, GivesExpectedOffers)
{
    const FixtureCase& c = GetParam();
    const std::string site = SiteFolders().at(c.folder);
    fs::path base = c.input;
    base.replace_extension();
    json request = json::object();
    if (fs::exists(base.string() + ".request.json"))
        request = json::parse(ReadAll(base.string() + ".request.json"));

    CFarewiseInfo search(Field(request, "depCity", u8"北京"), Field(request, "arrCity", u8"上海"),
        Field(request, "depCode", "PEK"), Field(request, "arrCode", "SHA"), Field(request, "date", "2009-06-27"),
        site + "&");
    BuildSearchPlan(search);
    ASSERT_EQ(search.m_listUrls.GetCount(), 1);
    CSavedPageWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    // The saved inputs are taken as the request's own values, without the plan's
    // per-site changes of names and codes.
    worker.m_request.m_strDepCity = search.m_strDepCity;
    worker.m_request.m_strArrCity = search.m_strArrCity;
    worker.m_request.m_strDepCode = search.m_strDepCode;
    worker.m_request.m_strArrCode = search.m_strArrCode;
    if (request.contains("url"))
        worker.m_request.m_strUrl = Field(request, "url", "");
    worker.m_pSearch = &search;
    if (c.input.extension() == ".html")
        worker.m_pDocument = HtmlDocument::Parse(ReadAll(c.input));
    else
        worker.m_strReply = ReplyTextFromBytes(ReadAll(c.input));

    ParseSiteResult(worker);

    // "unreadable": offers the shared append step dropped for a price that is no price.
    json actual = { { "count", search.SiteCount(site) }, { "unreadable", search.SiteUnreadable(site) },
        { "offers", json::array() } };
    for (const CTicketInfo& offer : search.m_listTickets)
        actual["offers"].push_back(OfferToJson(offer));

    std::string expectedPath = base.string() + ".expected.json";
    if (std::getenv("UPDATE_EXPECTED")) {
        std::ofstream(expectedPath) << actual.dump(2) << "\n";
        GTEST_SKIP() << "rewrote " << expectedPath;
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "missing " << expectedPath;
    std::vector<std::string> differences;
    CompareByPath(json::parse(ReadAll(expectedPath)), actual, "", differences);
    for (const auto& d : differences)
        ADD_FAILURE() << c.input.filename().string() << ": " << d;
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ParserFixture, ::testing::ValuesIn(FindCases()), [](const ::testing::TestParamInfo<FixtureCase>& info) {
        std::string name = info.param.name();
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserFixture);

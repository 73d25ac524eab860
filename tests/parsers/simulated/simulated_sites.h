// SPDX-License-Identifier: GPL-3.0-or-later
// What a test of a parser against the simulator needs: a simulator for the
// suite with every host setting pointing at it, and the page a worker browser
// ends on for a request (method, body and header lines as the plan built them,
// an intermediate page's refresh followed).
#pragma once
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "requests/search_plan.h"
#include "sites/simulator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <regex>
#include <string>

// Derive a suite's fixture from this; the simulator runs from the suite's first
// test to its last.
class CSimulatedSitesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pSimulator = std::make_unique<CSiteSimulator>(CSimulatorOptions {});
        std::string error;
        ASSERT_TRUE(s_pSimulator->Start(&error)) << error;
        for (const auto& [key, value] : s_pSimulator->HostSettings())
            ASSERT_TRUE(Settings::Instance().Set(key, value)) << key;
    }
    static void TearDownTestSuite()
    {
        s_pSimulator.reset();
        Settings::Instance().ResetToDefaults();
    }
    static inline std::unique_ptr<CSiteSimulator> s_pSimulator;
};

// A started simulator whose every site has the faults `setFaults` gives it.
template <typename SetFaults> std::unique_ptr<CSiteSimulator> StartSimulatorWith(SetFaults setFaults)
{
    CSimulatorOptions options;
    for (const SiteInfo& site : SiteRegistry())
        setFaults(options.m_mapFaults[site.m_szKey]);
    auto simulator = std::make_unique<CSiteSimulator>(options);
    std::string error;
    EXPECT_TRUE(simulator->Start(&error)) << error;
    return simulator;
}

struct CLoadedPage {
    std::string m_strFirst; // the first answer (UTF-8 as the simulator sends it)
    std::string m_strLast; // the page the worker parses
    int m_nStatus = 0; // the first answer's HTTP status; 0 when none came
};

// "http://HOST:PORT/path?query" -> a client for HOST:PORT and the path with its query.
inline httplib::Client ClientForUrl(const std::string& url, std::string* pathAndQuery)
{
    const std::string rest = txt::Mid(url, 7);
    const int slash = txt::Find(rest, "/");
    const std::string hostPort = txt::Left(rest, slash);
    const int colon = txt::Find(hostPort, ":");
    *pathAndQuery = txt::Mid(rest, slash);
    httplib::Client client(txt::Left(hostPort, colon), static_cast<int>(txt::Atol(txt::Mid(hostPort, colon + 1))));
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    return client;
}

// `cookie`: a Cookie header line's value, sent with every load when not empty.
inline CLoadedPage LoadLikeAWorker(const CUrlInfo& request, const std::string& cookie = "")
{
    std::string path;
    httplib::Client client = ClientForUrl(request.m_strUrl, &path);
    if (!cookie.empty())
        client.set_default_headers({ { "Cookie", cookie } });
    auto send = [&]() -> httplib::Result {
        if (request.m_strPostData.empty())
            return client.Get(path);
        httplib::Headers headers;
        std::string contentType;
        std::string lines = request.m_strHeaders + "\r\n";
        for (int end = txt::Find(lines, "\r\n"); end >= 0; end = txt::Find(lines, "\r\n")) {
            const std::string line = txt::Left(lines, end);
            lines = txt::Mid(lines, end + 2);
            const int colon = txt::Find(line, ": ");
            if (txt::Left(line, colon) == "Content-Type")
                contentType = txt::Mid(line, colon + 2);
            else if (colon > 0)
                headers.emplace(txt::Left(line, colon), txt::Mid(line, colon + 2));
        }
        return client.Post(path, headers, request.m_strPostData, contentType);
    };
    httplib::Result result = send();
    CLoadedPage page;
    if (!result)
        return page;
    page.m_nStatus = result->status;
    page.m_strFirst = page.m_strLast = result->body;
    if (request.m_nPages > 1) {
        std::smatch refresh;
        if (std::regex_search(
                page.m_strFirst, refresh, std::regex("http-equiv=\"refresh\" content=\"\\d+;url=([^\"]+)\""))) {
            std::string next = refresh[1];
            txt::Replace(next, "&amp;", "&");
            auto second = client.Get(next);
            page.m_strLast = second ? second->body : "";
        }
    }
    return page;
}

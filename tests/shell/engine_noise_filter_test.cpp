// SPDX-License-Identifier: GPL-3.0-or-later
// The browser engine's start-up report kept off stderr: by the filter the
// command line draws its status line through, and by a headless engine whose
// caller has none.
#include "shell/qt/engine_noise_filter.h"
#include "shell/qt/headless_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

namespace {

// What reaches stderr while `body` runs, as a terminal would get it.
std::string StderrOf(const std::function<void()>& body)
{
    char path[] = "/tmp/noise_filter_XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return "mkstemp failed";
    std::cerr.flush();
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    body();
    std::cerr.flush();
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    close(file);
    unlink(path);
    return got.str();
}

} // namespace

TEST(EngineNoiseFilter, LinesPassAboveTheStatusAndNoiseStaysOut)
{
    const std::string text = StderrOf([] {
        {
            CEngineNoiseFilter filter;
            EXPECT_EQ(CEngineNoiseFilter::Active(), &filter);
            filter.ShowStatus("one");
            std::cerr << "Sandboxing disabled by user." << std::endl;
            std::cerr << "warning from a parser" << std::endl;
        }
        EXPECT_EQ(CEngineNoiseFilter::Active(), nullptr);
        {
            CEngineNoiseFilter filter;
            filter.ShowStatus("two");
            filter.EndStatus();
        }
    });
    EXPECT_EQ(text.find("Sandboxing"), std::string::npos) << text;
    // The status is cleared for the line and drawn again below it; the last one stays, ended.
    EXPECT_EQ(text, "\r\x1b[Kone\r\x1b[Kwarning from a parser\none\r\x1b[Ktwo\n") << text;
}

TEST(EngineNoiseFilter, AHeadlessEngineKeepsTheReportOutForEveryCaller)
{
    bool available = true;
    const std::string text = StderrOf([&available] {
        CHeadlessEngineScope engine;
        available = engine.Available().IsOk();
        if (!available)
            return;
        EXPECT_NE(CEngineNoiseFilter::Active(), nullptr) << "the engine started its own filter";
        std::cerr << "qt.webenginecontext: the offscreen platform" << std::endl;
        std::cerr << "a line of ours" << std::endl;
    });
    if (!available)
        GTEST_SKIP() << "no browser engine on this machine";
    EXPECT_EQ(CEngineNoiseFilter::Active(), nullptr) << "gone with the engine";
    EXPECT_EQ(text.find("webenginecontext"), std::string::npos) << text;
    EXPECT_NE(text.find("a line of ours\n"), std::string::npos) << text;
}

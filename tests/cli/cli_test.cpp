// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line contract as scripts see it: output, exit status, usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun Cli(const std::string& arguments)
{
    std::string errFile = std::string(::testing::TempDir()) + "cli_stderr.txt";
    std::string command = std::string(FAREWISE_BIN_DIR) + "/farewise-cli " + arguments + " 2>" + errFile;
    CliRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    run.status = WEXITSTATUS(pclose(pipe));
    if (FILE* f = fopen(errFile.c_str(), "r")) {
        while ((n = fread(buffer.data(), 1, buffer.size(), f)) > 0)
            run.err.append(buffer.data(), n);
        fclose(f);
    }
    return run;
}

} // namespace

TEST(Cli, EncodeAndFare)
{
    EXPECT_EQ(Cli(u8"encode 北京").out, "%B1%B1%BE%A9\n");
    EXPECT_EQ(Cli("fare PEK SHA").out, "1130\n");
    EXPECT_EQ(Cli("fare SHA PEK").out, "1130\n");
    EXPECT_EQ(Cli("fare PVG PEK").out, "0\n");
}

TEST(Cli, PlanJson)
{
    CliRun run = Cli(u8"--app-dir /srv/fw plan --dep-city 北京 --arr-city 上海 --dep-code PEK --arr-code SHA "
                  u8"--date 2009-06-27 --sites '东方航空&上海航空&携程&艺龙&'");
    ASSERT_EQ(run.status, 0) << run.err;
    auto plan = nlohmann::json::parse(run.out);
    EXPECT_EQ(plan["resultFile"], "/srv/fw/data/ticketinfo/PEK_SHA_2009-06-27.html");
    ASSERT_EQ(plan["requests"].size(), 4u);
    EXPECT_EQ(plan["requests"][0]["site"], u8"上海航空");
    EXPECT_EQ(plan["requests"][1]["depCity"], u8"北京");
    EXPECT_EQ(plan["requests"][2]["depCode"], "BJS");
    EXPECT_EQ(plan["requests"][3]["pages"], 1);
    EXPECT_EQ(plan["requests"][3]["retries"], 2);

    run = Cli(u8"plan --set spring.search_host=10.0.0.1:81 --dep-city 北京 --arr-city 上海 --dep-code PEK "
              u8"--arr-code SHA --date 2009-06-27 --sites ALL");
    ASSERT_EQ(run.status, 0) << run.err;
    plan = nlohmann::json::parse(run.out);
    EXPECT_EQ(plan["requests"].size(), 16u);
    EXPECT_EQ(plan["requests"][0]["url"].get<std::string>().rfind("http://10.0.0.1:81/airlinenew/", 0), 0u);
}

TEST(Cli, UsageErrors)
{
    for (const char* args : {"", "frobnicate", "fare PEK", "plan --dep-city", "encode a --bogus",
                             "--set nosuchkey=1 fare PEK SHA", "plan --dep-city x"}) {
        CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_TRUE(run.out.empty()) << args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    }
    EXPECT_EQ(Cli("--help").status, 0);
}

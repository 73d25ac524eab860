// SPDX-License-Identifier: GPL-3.0-or-later
// farewise-cli parse: the same dispatch and parsers as the window, on saved
// pages and replies; its output as scripts read it.
#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Exit status and standard output only. The command line sends standard error to /dev/null, so a
// failure is judged by the status and by an empty output.
struct CliRun {
    int status;
    std::string out;
};

// Runs the built program through the shell with popen and reads standard output until end of file.
// pclose then waits for the process, and WEXITSTATUS takes its exit code out of the wait status.
// The arguments are pasted into the shell line as they are, so paths and site keys must go through
// Quote first.
CliRun Cli(const std::string& arguments)
{
    std::string command = std::string(FAREWISE_BIN_DIR) + "/farewise-cli " + arguments + " 2>/dev/null";
    CliRun run {};
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer {};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    run.status = WEXITSTATUS(pclose(pipe));
    return run;
}

// Wraps the text in single quotes so the shell passes it as one word. Each embedded quote closes
// the quoting, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// TempDir() already ends in a separator, so the name is appended as is. Writing the same name
// again replaces the file.
std::string WriteTemp(const std::string& name, const std::string& bytes)
{
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Site keys in UTF-8, by the fixture folder names of the parser tests.
const std::vector<std::pair<std::string, std::string>>& SiteFolders()
{
    // Built once, on the first call, from the site registry. The keys are converted to UTF-8
    // because that is how they are typed on the command line and how the command prints them under
    // "site".
    static const std::vector<std::pair<std::string, std::string>> folders = [] {
        std::vector<std::pair<std::string, std::string>> byFolder;
        for (const SiteInfo& site : SiteRegistry())
            byFolder.emplace_back(site.m_szSlug, Utf8FromGbk(site.m_szKey));
        return byFolder;
    }();
    return folders;
}

bool HasParser(const std::string& utf8Key)
{
    // The parser table holds keys in the registry's encoding, so the UTF-8 key is converted back
    // before the byte-wise comparison.
    std::string key = GbkFromUtf8(utf8Key);
    for (const SiteParserRow& row : SiteParserTable())
        if (key == row.m_szSiteKey)
            return true;
    return false;
}

std::string Today()
{
    // Local time, which the undated run in the fixture test must match. "%Y-%m-%d" gives 10
    // characters, which fit the 16-byte buffer with its terminator.
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

TEST(CliParse, UsageErrors)
{
    // A real, readable page, so each case fails because of its arguments and not because the file
    // is missing.
    std::string page = WriteTemp("usage.html", "<html></html>");
    const char* cases[] = {
        u8"parse --page PAGE", // no site
        u8"parse --site 春秋航空", // neither page nor reply
        u8"parse --site 春秋航空 --page PAGE --reply PAGE", // both
        u8"parse --site 春秋 --page PAGE", // not a site key
        u8"parse --site '春秋航空 ' --page PAGE", // not a site key either
        u8"parse --site 春秋航空 --page /nonexistent/p.html", // unreadable
        u8"parse --site 春秋航空 --page PAGE --depart PEK", // unknown option
        u8"parse --site 春秋航空 --page", // missing value
        u8"parse --site 春秋航空 --page /tmp", // a folder
    };
    // Taken by value so the PAGE placeholder can be replaced in the copy. The "both" case holds
    // the placeholder twice, hence the loop until no PAGE is left.
    for (std::string args : cases) {
        size_t at;
        while ((at = args.find("PAGE")) != std::string::npos)
            args.replace(at, 4, page);
        CliRun run = Cli(args);
        // Every usage error exits 2 and prints nothing on standard output.
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

// Every site key: a blank page (or an empty reply) is an answer without
// offers where the site has a parser; a site without one keeps -1.
TEST(CliParse, EverySiteKeyOnABlankPage)
{
    std::string page = WriteTemp("blank.html", "<html><body></body></html>");
    std::string reply = WriteTemp("blank.reply", "");
    for (const auto& [folder, key] : SiteFolders()) {
        for (const std::string& input : { "--page " + page, "--reply " + reply }) {
            CliRun run = Cli("parse --site " + Quote(key) + " " + input);
            ASSERT_EQ(run.status, 0) << key;
            json result = json::parse(run.out);
            EXPECT_EQ(result["site"], key);
            // 0 means a parser ran and found no offers, while -1 means no parser ran at all. That
            // is why the key is looked up in the parser table.
            EXPECT_EQ(result["count"], HasParser(key) ? 0 : -1) << key;
            EXPECT_EQ(result["offers"], json::array()) << key;
        }
    }
}

TEST(CliParse, AnEmptyAddressRunsNoParser)
{
    std::string page = WriteTemp("blank.html", "<html><body></body></html>");
    for (const auto& [folder, key] : SiteFolders()) {
        // An empty --url is passed as an empty address. The count must then be -1 for every site,
        // those with parsers included.
        CliRun run = Cli("parse --site " + Quote(key) + " --url '' --page " + page);
        ASSERT_EQ(run.status, 0) << key;
        EXPECT_EQ(json::parse(run.out)["count"], -1) << key;
    }
}

// The command gives what the parser fixtures expect of the same saved input.
TEST(CliParse, AgreesWithTheParserFixtures)
{
    fs::path root = fs::path(FAREWISE_TEST_DATA_DIR) / ".." / "parsers" / "fixtures";
    int compared = 0;
    bool checkedToday = false;
    for (const auto& [folder, key] : SiteFolders()) {
        // Only sites that have both a fixture folder and a parser take part.
        if (!fs::exists(root / folder) || !HasParser(key))
            continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            fs::path input = entry.path();
            if (input.extension() != ".html" && input.extension() != ".reply")
                continue;
            fs::path base = input;
            base.replace_extension();
            // A saved input counts only when its expected result sits beside it: for x.html that
            // is x.expected.json. If x.request.json is present, it supplies the search the page
            // answered.
            if (!fs::exists(base.string() + ".expected.json"))
                continue;
            json request = json::object();
            if (fs::exists(base.string() + ".request.json"))
                request = json::parse(ReadAll(base.string() + ".request.json"));
            std::string args = "parse --site " + Quote(key) + (input.extension() == ".html" ? " --page " : " --reply ")
                + Quote(input.string());
            // Each field present in the request becomes its option. An absent field adds nothing
            // to the command line.
            for (const auto& [field, option] : std::vector<std::pair<std::string, std::string>> {
                     { "depCity", "--dep-city" }, { "arrCity", "--arr-city" }, { "depCode", "--dep-code" },
                     { "arrCode", "--arr-code" }, { "url", "--url" } }) {
                if (request.contains(field))
                    args += " " + option + " " + Quote(request[field].get<std::string>());
            }
            // The date is always passed here, 2009-06-27 when the request names none, so offer
            // dates do not depend on the day the test runs.
            std::string date = request.value("date", "2009-06-27");
            json expected = json::parse(ReadAll(base.string() + ".expected.json"));

            CliRun run = Cli(args + " --date " + date);
            ASSERT_EQ(run.status, 0) << input;
            json actual = json::parse(run.out);
            EXPECT_EQ(actual["count"], expected["count"]) << input;
            ASSERT_EQ(actual["offers"].size(), expected["offers"].size()) << input;
            // Only the fields the expected offer lists are compared, so the command may print more
            // fields than the fixture names.
            for (size_t i = 0; i < expected["offers"].size(); ++i)
                for (const auto& [field, value] : expected["offers"][i].items())
                    EXPECT_EQ(actual["offers"][i][field], value) << input << " offers[" << i << "]." << field;
            ++compared;

            // Without --date the request is for today.
            if (!checkedToday && !expected["offers"].empty() && !request.contains("date")) {
                // Done once, on the first fixture that has offers and no date of its own. The same
                // arguments without --date must date the first offer today.
                json undated = json::parse(Cli(args).out);
                ASSERT_FALSE(undated["offers"].empty()) << input;
                EXPECT_EQ(undated["offers"][0]["date"], Today()) << input;
                checkedToday = true;
            }
        }
    }
    // Nothing compared means no site has both a parser and fixtures, so the test is skipped rather
    // than passing on zero checks.
    if (compared == 0)
        GTEST_SKIP() << "no site parser with fixtures yet";
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line contract as scripts see it: output, exit status, usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit status and both output streams, so a test can check that a message went to standard
// error and nothing to standard output.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// `env`: assignments put before the program, "NAME=VALUE ".
CliRun Cli(const std::string& arguments, const std::string& env = "")
{
    // One file per test process: ctest runs the cases side by side.
    std::string errFile = std::string(::testing::TempDir()) + "cli_stderr_" + std::to_string(getpid()) + ".txt";
    // env, if given, is a shell prefix such as "NAME=VALUE ", which sets the variable for this
    // command only. Standard error goes to the per-process file, which is read back after pclose,
    // once the program has ended.
    std::string command = env + std::string(FAREWISE_BIN_DIR) + "/farewise-cli " + arguments + " 2>" + errFile;
    CliRun run {};
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer {};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    run.status = WEXITSTATUS(pclose(pipe));
    // If the file cannot be opened, err stays empty.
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
    // The city name comes back as percent-escaped bytes followed by a newline.
    EXPECT_EQ(Cli(u8"encode 北京").out, "%B1%B1%BE%A9\n");
    // The fare is the same in both directions of the pair, and PVG with PEK prints 0.
    EXPECT_EQ(Cli("fare PEK SHA").out, "1130\n");
    EXPECT_EQ(Cli("fare SHA PEK").out, "1130\n");
    EXPECT_EQ(Cli("fare PVG PEK").out, "0\n");
}

TEST(Cli, PlanJson)
{
    // --app-dir comes before the command name, and --sites takes site names each followed by &.
    CliRun run = Cli(u8"--app-dir /srv/fw plan --dep-city 北京 --arr-city 上海 --dep-code PEK --arr-code SHA "
                     u8"--date 2009-06-27 --sites '东方航空&上海航空&携程&艺龙&'");
    ASSERT_EQ(run.status, 0) << run.err;
    auto plan = nlohmann::json::parse(run.out);
    // The result file is the app folder plus data/ticketinfo/ and DEP_ARR_DATE.html, here
    // PEK_SHA_2009-06-27.html.
    EXPECT_EQ(plan["resultFile"], "/srv/fw/data/ticketinfo/PEK_SHA_2009-06-27.html");
    // A folder name is printed as the file system spells it.
    run = Cli(u8"--app-dir '/srv/云翼宝 测试/应用' plan --dep-city 北京 --arr-city 上海 --dep-code PEK --arr-code SHA "
              u8"--date 2009-06-27 --sites 东方航空");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["agentFile"],
        u8"/srv/云翼宝 测试/应用/data/ticketinfo/PEK_SHA_2009-06-27_AGENTS.html");
    // There is one request per named site, four in all, but not in the order given: 上海航空 was named
    // second and comes first.
    ASSERT_EQ(plan["requests"].size(), 4u);
    EXPECT_EQ(plan["requests"][0]["site"], u8"上海航空");
    EXPECT_EQ(plan["requests"][1]["depCity"], u8"北京");
    // The third request carries BJS although PEK was given, so a request's codes need not be the
    // ones typed.
    EXPECT_EQ(plan["requests"][2]["depCode"], "BJS");
    EXPECT_EQ(plan["requests"][3]["pages"], 1);
    EXPECT_EQ(plan["requests"][3]["retries"], 2);

    // --set overrides a setting for this run only. ALL asks every site, giving sixteen requests,
    // and the first request's address must start with the overridden host and path.
    run = Cli(u8"plan --set spring.search_host=10.0.0.1:81 --dep-city 北京 --arr-city 上海 --dep-code PEK "
              u8"--arr-code SHA --date 2009-06-27 --sites ALL");
    ASSERT_EQ(run.status, 0) << run.err;
    plan = nlohmann::json::parse(run.out);
    EXPECT_EQ(plan["requests"].size(), 16u);
    // rfind from position 0 only looks at the start, so a result of 0 means the text is a prefix.
    EXPECT_EQ(plan["requests"][0]["url"].get<std::string>().rfind("http://10.0.0.1:81/airlinenew/", 0), 0u);
}

TEST(Cli, UsageErrors)
{
    // Each of these must exit 2, with nothing on standard output and exactly one line on standard
    // error. The cases are: no arguments, an unknown command, a missing value, an unknown option,
    // an unknown setting key ahead of a valid command, and a city without the rest of the trip.
    for (const char* args : { "", "frobnicate", "fare PEK", "plan --dep-city", "encode a --bogus",
             "--set nosuchkey=1 fare PEK SHA", "plan --dep-city x" }) {
        CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_TRUE(run.out.empty()) << args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    }
    // --help is not a usage error.
    EXPECT_EQ(Cli("--help").status, 0);
}

TEST(Cli, TimetableQuery)
{
    // The argument is departure, arrival and a flag, joined by commas. Errors in it are the form's
    // errors: they exit 1 with the window's message, while usage errors exit 2.
    CliRun run = Cli(u8"timetable 上海,上海,0");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err, u8"出发地和目的地不能相同，请检查!\n");
    EXPECT_EQ(Cli(u8"timetable ,北京,0").err, u8"请输入出发城市!\n");
    // A missing argument is a usage error.
    EXPECT_EQ(Cli("timetable").status, 2);

    // Without --out the page goes to the program's own timetable page.
    // The program folder is made on demand, under any name.
    std::string appDir = std::string(::testing::TempDir()) + u8"cli 时刻表";
    // Removed first so the command itself must create the folder. The space and the Chinese
    // characters in its name must survive.
    ASSERT_EQ(std::system(("rm -rf '" + appDir + "'").c_str()), 0);
    run = Cli("--app-dir '" + appDir + u8"' timetable 上海,北京,0");
    ASSERT_EQ(run.status, 0) << run.err;
    auto result = nlohmann::json::parse(run.out);
    // Without --out, the page is the app folder plus data/ticketinfo/ticketstatic.html.
    EXPECT_EQ(result["page"], appDir + "/data/ticketinfo/ticketstatic.html");
    EXPECT_GT(result["rows"].get<int>(), 0);
    std::string out = appDir + "/other.html";
    // With --out, the page goes to the named file instead and holds the same number of rows.
    run = Cli(u8"timetable 上海,北京,0 --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["page"], out);
    EXPECT_EQ(nlohmann::json::parse(run.out)["rows"], result["rows"]);
}

TEST(Cli, RenderRecord)
{
    // Page paths from the record are file names, not text to convert.
    std::string dir = std::string(::testing::TempDir()) + u8"cli 渲染";
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    // Prices are strings. MU5105 has none, and the CA1501 offer names an agent.
    nlohmann::json record = { { "depCode", "PEK" }, { "arrCode", "SHA" }, { "date", "2009-06-27" },
        { "fullPrice", "1130" }, { "resultFile", dir + "/a.html" }, { "agentFile", dir + "/b.html" },
        { "offers",
            { { { "flightNo", "MU5101" }, { "company", u8"东方航空" }, { "price", "900" } },
                { { "flightNo", "MU5103" }, { "company", u8"东方航空" }, { "price", "680" } },
                { { "flightNo", "MU5105" }, { "company", u8"东方航空" } },
                { { "flightNo", "CA1501" }, { "company", u8"国航" }, { "price", "720" }, { "agent", u8"携程" } } } } };
    std::string file = dir + "/record.json";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(record.dump().c_str(), f);
    fclose(f);
    CliRun run = Cli("render --record '" + file + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // minPrice, 680, is the lowest of the prices given, and agentMinPrice, 720, is the price of
    // the only offer with an agent. The comparison page is named after the result file, so a.html
    // gives a_COMPARE.html.
    EXPECT_EQ(nlohmann::json::parse(run.out),
        (nlohmann::json {
            { "minPrice", "680" }, { "agentMinPrice", "720" }, { "compareFile", dir + "/a_COMPARE.html" } }));
    // grep -q exits 0 only on a match, so the agent page must contain value="4".
    EXPECT_EQ(std::system(("grep -q 'value=\"4\"' '" + dir + "/b.html'").c_str()), 0);
    // Three flights on the comparison page, MU5105 without a price left out.
    EXPECT_EQ(std::system(("test $(grep -o '<tr data-airline' '" + dir + "/a_COMPARE.html' | wc -l) = 3").c_str()), 0);

    // A missing --record, a record file that does not exist and a folder given as the record are
    // all usage errors.
    EXPECT_EQ(Cli("render").status, 2);
    EXPECT_EQ(Cli("render --record '" + dir + "/missing.json'").status, 2);
    EXPECT_EQ(Cli("render --record '" + dir + "'").status, 2) << "a folder";
}

// Any of the three pages that cannot be written fails the command the same
// way: the reason, then which file, and exit status 1.
TEST(Cli, RenderFailsForAnyPageThatCannotBeWritten)
{
    const std::string dir = std::string(::testing::TempDir()) + "cli_render_full";
    const std::string airline = dir + "/a.html", agent = dir + "/b.html", compare = dir + "/a_COMPARE.html";
    // Each round makes one of the three pages unwritable and expects the same failure. The result
    // and agent files come from the record; the comparison page comes from the result file's name.
    for (const std::string& failing : { airline, agent, compare }) {
        SCOPED_TRACE(failing);
        // A fresh folder each round, so the previous round's link cannot make a page fail that
        // should be written.
        ASSERT_EQ(std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
        // The page's own name links to a device that is always full.
        ASSERT_EQ(std::system(("ln -s /dev/full " + failing).c_str()), 0);
        const nlohmann::json record = { { "resultFile", airline }, { "agentFile", agent },
            { "offers", { { { "flightNo", "MU5101" }, { "company", u8"东方航空" }, { "price", "900" } } } } };
        std::ofstream(dir + "/record.json") << record.dump();
        const CliRun run = Cli("render --record " + dir + "/record.json");
        // Exit 1, as for the form's errors, not 2.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Two lines: first the warning with the system's reason for the failed write, then the
        // command's own line naming the file.
        EXPECT_EQ(run.err,
            u8"Warning: 写入文件 " + failing + u8" 时出错: No space left on device\nfarewise-cli: 无法写入 " + failing
                + "\n");
    }
}

TEST(Cli, RenderTakesTheLowestOverSoundPricesOnly)
{
    std::string dir = std::string(::testing::TempDir()) + "cli_render_prices";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    // Writes the record with the given offers and renders it. The record file is rewritten on
    // every call.
    auto render = [&dir](const nlohmann::json& offers) {
        nlohmann::json record = { { "depCode", "PEK" }, { "arrCode", "SHA" }, { "date", "2009-06-27" },
            { "resultFile", dir + "/a.html" }, { "agentFile", dir + "/b.html" }, { "offers", offers } };
        std::string file = dir + "/record.json";
        FILE* f = fopen(file.c_str(), "w");
        fputs(record.dump().c_str(), f);
        fclose(f);
        return Cli("render --record " + file);
    };
    auto offer = [](const char* price) {
        return nlohmann::json { { "flightNo", "MU5101" }, { "company", u8"东方航空" }, { "price", price } };
    };
    // Of "", "-5", "1,130", a twenty-digit number, "10:05" and "0", only "1,130" counts, read as
    // 1130 with its separator dropped. Empty, negative, zero, overflowing and time-like prices are
    // passed over.
    CliRun run = render(nlohmann::json::array(
        { offer(""), offer("-5"), offer("1,130"), offer("99999999999999999999"), offer("10:05"), offer("0") }));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["minPrice"], "1130");
    // With no usable price at all, minPrice is "0".
    run = render(nlohmann::json::array({ offer("abc"), offer("") }));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["minPrice"], "0");

    // Fields of the wrong JSON type: the record is refused, naming the field.
    auto one = [](const char* key, const nlohmann::json& value) {
        return nlohmann::json::array({ nlohmann::json::object({ { key, value } }) });
    };
    // The wrong records are: a price given as an array, a boolean or a number; a flight number
    // given as an object; and an offer that is a bare string instead of an object. Each message
    // must name offers[0].
    const nlohmann::json wrong[] = {
        one("price", nlohmann::json::array({ 1, 2 })),
        one("price", true),
        one("price", 650),
        one("flightNo", nlohmann::json::object({ { "a", 1 } })),
        nlohmann::json::array({ "MU5101" }),
    };
    for (const nlohmann::json& offers : wrong) {
        run = render(offers);
        EXPECT_EQ(run.status, 2) << offers.dump();
        EXPECT_TRUE(run.out.empty()) << offers.dump();
        EXPECT_NE(run.err.find("offers[0]"), std::string::npos) << run.err;
    }
    // offers given as an object instead of a list is refused too.
    EXPECT_EQ(render(nlohmann::json::object()).status, 2) << "offers that are no list";
}

// Checked before any site is asked: exit 1 with the window's message, or 2 for
// an option value that cannot be a form field.
TEST(Cli, SearchRefusesBadFormsWithTheirOwnMessages)
{
    // A date far ahead, so only the field being tested can be wrong.
    const std::string date = "2099-01-02";
    auto search = [&date](const std::string& depCode, const std::string& sites) {
        return Cli(u8"search --dep-city 北京 --arr-city 上海 --dep-code '" + depCode + "' --arr-code SHA --date " + date
            + " --sites '" + sites + "'");
    };
    // A 5000-character airport code is refused with the form's message and exit 1.
    CliRun run = search(std::string(5000, 'P'), "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, u8"出发机场代码错误：最多8位字母或数字!\n");
    EXPECT_TRUE(run.out.empty());
    run = search("PEK", u8"东方航空&国航&");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, u8"未知的查询网站：国航!\n");
    // --form takes the whole search as one comma-separated line; this one has too few items.
    run = Cli(u8"search --form '北京,上海,PEK,SHA," + date + ",FALSE,FALSE,FALSE,'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, u8"查询条件格式错误：应有10项，以逗号分隔!\n");
    // This line has enough items, but February 30 is no day.
    run = Cli(u8"search --form '北京,上海,PEK,SHA,2099-02-30,FALSE,FALSE,FALSE,,,'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, u8"出发日期错误：没有这一天!\n");
    // Sites joined by a comma instead of & are a usage error: exit 2 and one line, not a form
    // message.
    run = search("PEK", u8"东方航空,携程");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(Cli, UsageErrorsNameWhatIsWrong)
{
    const std::string record = std::string(::testing::TempDir()) + "null_record_" + std::to_string(getpid()) + ".json";
    {
        FILE* f = fopen(record.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // A record whose depCode is JSON null, which render must refuse by name.
        fputs(R"({"depCode": null, "arrCode": "SHA", "date": "2026-12-20", "offers": []})", f);
        fclose(f);
    }
    struct Case {
        std::string args;
        const char* named; // in the one line on stderr
    };
    const Case cases[] = {
        { "search --bogus", "'--bogus'" },
        { u8"search --dep-city 北京 --bogus 1", "'--bogus'" },
        { "render --record " + record, u8"depCode 是 null" },
        { "search --format xml", "--format" },
        { u8"search --dep-city 北京 --arr-city 上海 --date 2030-02-30", "--date" },
        { u8"search --dep-city 北京 --arr-city 上海 --date 2030-02-03 --days 40", "--days" },
        { "frobnicate", "'frobnicate'" },
        { "fare --now", "'--now'" },
        { u8"parse --site 春秋航空 --page /dev/zero", "more than 64 MB" },
        { "--set spring.search_host=127.0.0.1:99999 fare PEK SHA", "spring.search_host must be HOST[:PORT]" },
        { "--set 'home_site=ftp://x' fare PEK SHA", "home_site must be an http:// address" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Said in Chinese, as the form's errors are (UTF-8 of a CJK character: E4-E9).
        EXPECT_TRUE(std::any_of(run.err.begin(), run.err.end(), [](char ch) {
            // Cast to unsigned so that bytes from 0x80 up compare as the values the range expects.
            const auto b = static_cast<unsigned char>(ch);
            return b >= 0xE4 && b <= 0xE9;
        })) << run.err;
    }
    std::remove(record.c_str());

    // A settings path that is no regular file is refused before anything starts.
    setenv("FAREWISE_SETTINGS", ::testing::TempDir().c_str(), 1);
    CliRun run = Cli("fare PEK SHA");
    unsetenv("FAREWISE_SETTINGS");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is a folder"), std::string::npos) << run.err;
}

TEST(Cli, HelpForEveryCommandAndVersion)
{
    // Each command's own help on stdout: what it does, its options, an example.
    const struct {
        const char* command;
        const char* option; // one option its help must explain
    } commands[] = { { "search", "--three-day" }, { "search", "--days N" }, { "history", "--offers" },
        { "watch", "--below PRICE" }, { "plan", "--sites SITES" }, { "parse", "--reply FILE" },
        { "render", "--record FILE" }, { "timetable", "--out FILE" }, { "fare", "Example:" },
        { "encode", "Example:" } };
    for (const auto& c : commands) {
        const std::string name = c.command;
        // Each command's own help must exit 0, start with its usage line, name the option and give
        // an example that runs that command. help NAME must print exactly the same text.
        const CliRun own = Cli(name + " --help");
        EXPECT_EQ(own.status, 0) << name;
        EXPECT_EQ(own.out.rfind("Usage: farewise-cli " + name, 0), 0u) << own.out;
        EXPECT_NE(own.out.find(c.option), std::string::npos) << name << ": " << own.out;
        EXPECT_NE(own.out.find("Example:\n  farewise-cli " + name), std::string::npos) << own.out;
        EXPECT_EQ(Cli("help " + name).out, own.out) << name;
        // Not the global help: another command's synopsis is not in it.
        EXPECT_EQ(own.out.find(name == "fare" ? "encode TEXT" : "fare DEP-CODE"), std::string::npos) << name;
    }
    // The options' defaults are said.
    EXPECT_NE(Cli("search --help").out.find("default: ALL"), std::string::npos);

    const CliRun version = Cli("--version");
    EXPECT_EQ(version.status, 0);
    // The version output starts with "farewise-cli 1." and must contain "built 20".
    EXPECT_EQ(version.out.rfind("farewise-cli 1.", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("built 20"), std::string::npos) << version.out;

    // Help needs no settings: a settings file that cannot be read does not hide it.
    const std::string broken = "FAREWISE_SETTINGS=/nonexistent/settings ";
    EXPECT_EQ(Cli("search --help", broken).status, 0);
    EXPECT_EQ(Cli("help", broken).status, 0);
    EXPECT_EQ(Cli("--version", broken).status, 0);
    EXPECT_EQ(Cli("fare PEK SHA", broken).status, 2);

    const CliRun unknown = Cli("help frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);
}

TEST(Cli, ImpossibleDatesAndHalfRoutesAreUsageErrors)
{
    // Each case must exit 2 with one line whose message names the option at fault. A route given
    // with only one of its two codes names the missing one.
    const struct {
        const char* args;
        const char* named; // the option the message names
    } cases[] = {
        { "history --date 2026-12-32", "--date" },
        { "history --date 14.12.2026", "--date" },
        { "history --dep-code PEK", "--arr-code" },
        { "history --arr-code SHA --date 2026-12-01", "--dep-code" },
        { u8"plan --dep-city 北京 --arr-city 上海 --dep-code PEK --arr-code SHA --date 2026-02-30 --sites ALL",
            "--date" },
        { u8"search --dep-city 北京 --arr-city 上海 --date 2026-13-01", "--date" },
        { u8"search --dep-city 北京 --arr-city 上海 --date 2030-01-02 --return-date 2030-01-32", "--return-date" },
        { u8"search --dep-city 火星 --arr-city 上海 --date 2030-01-02", "--dep-city" },
        { u8"watch add --dep-city 北京 --arr-city 北 --date 2030-01-02", "--arr-city" },
        { u8"parse --site 东方航空 --page /dev/null --date 2026-00-10", "--date" },
        { "watch list --format xml", "--format" },
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(Cli, TripsNeedOnlyTheCities)
{
    // watch add takes a trip as search does, and watch list shows what it became.
    const std::string data = std::string(::testing::TempDir()) + "cli_cities_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    // Watches are kept under XDG_DATA_HOME, here a fresh per-process folder, so the list starts
    // empty.
    const std::string env = "XDG_DATA_HOME='" + data + "' ";
    // A departure city typed in pinyin is accepted, and with no codes given both codes are filled
    // in from the cities.
    CliRun run = Cli(u8"watch add --dep-city shanghai --arr-city 北京 --date 2030-01-02", env);
    ASSERT_EQ(run.status, 0) << run.err;
    // 浦东 gives PVG and the city 上海, while the given arrival code NAY is kept as is.
    run = Cli(u8"watch add --dep-city 浦东 --arr-city 北京 --arr-code NAY --date 2030-01-03", env);
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli("watch list", env);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto watches = nlohmann::json::parse(run.out)["watches"];
    ASSERT_EQ(watches.size(), 2u);
    EXPECT_EQ(watches[0]["depCity"], u8"上海"); // as the window's field shows a typed pinyin
    EXPECT_EQ(watches[0]["depCode"], "SHA"); // Hongqiao; the sites serving Pudong are asked for it too
    EXPECT_EQ(watches[0]["arrCode"], "PEK");
    EXPECT_EQ(watches[0]["sites"], "ALL");
    EXPECT_EQ(watches[1]["depCode"], "PVG");
    EXPECT_EQ(watches[1]["depCity"], u8"上海");
    EXPECT_EQ(watches[1]["arrCode"], "NAY"); // a code given is used as given

    // The table: a header line, Chinese labels, one row per watch.
    run = Cli("watch list --format table", env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(u8"编号", 0), 0u) << run.out;
    // Three lines: the header and one row per watch. 未查询 appears for watches that have never been
    // searched.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    EXPECT_NE(run.out.find(u8"上海 SHA → 北京 PEK"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(u8"未查询"), std::string::npos) << run.out;
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
}

TEST(Cli, FlexibleWatchOptions)
{
    // Ends in a space so options can be appended directly.
    const std::string trip = u8"watch add --dep-city 北京 --arr-city 上海 ";
    // Refused: --date together with a range; half a range; a range that ends before it starts; a
    // range of 15 days (01-01 to 01-15 counted inclusively) or of 31; a return date with a range;
    // a flight number without its airline letters; a time without minutes or with hour 25; a time
    // window that ends before it starts; and a range starting on February 30. "--date " keeps its
    // space so it cannot match --date-from.
    const struct {
        std::string args;
        const char* named; // the option the message names
    } refused[] = {
        { trip + "--date 2030-01-02 --date-from 2030-01-02 --date-to 2030-01-04", "--date " },
        { trip + "--date-from 2030-01-02", "--date-to" },
        { trip + "--date-to 2030-01-04", "--date-from" },
        { trip + "--date-from 2030-01-05 --date-to 2030-01-04", "--date-to 2030-01-04" },
        { trip + "--date-from 2030-01-01 --date-to 2030-01-15", u8"共 15 天" },
        { trip + "--date-from 2030-01-01 --date-to 2030-01-31", "--date-to" },
        { trip + "--date-from 2030-01-01 --date-to 2030-01-04 --return-date 2030-01-09", "--return-date" },
        { trip + "--date 2030-01-02 --flight 5101", "--flight" },
        { trip + "--date 2030-01-02 --depart-after 8", "--depart-after" },
        { trip + "--date 2030-01-02 --depart-before 25:00", "--depart-before" },
        { trip + "--date 2030-01-02 --depart-after 20:00 --depart-before 08:00", "--depart-after 20:00" },
        { trip + "--date-from 2030-02-30 --date-to 2030-03-02", "--date-from" },
    };
    // The same checks as for usage errors: exit 2, the option named, one line.
    for (const auto& c : refused) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }

    const std::string data = std::string(::testing::TempDir()) + "cli_flex_" + std::to_string(getpid());
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    const std::string env = "XDG_DATA_HOME='" + data + "' ";
    // 01-02 to 01-15 is 14 days, which is accepted. The flight is stored as MU5101 and 7:30 as
    // 07:30.
    CliRun run = Cli(trip + "--date-from 2030-01-02 --date-to 2030-01-15 --flight mu5101 --depart-after 7:30", env);
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli(trip + "--date-from 2030-01-02 --date-to 2030-01-05 --depart-before 12:00", env);
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli(trip + "--date 2030-01-02", env);
    ASSERT_EQ(run.status, 0) << run.err;
    run = Cli("watch list", env);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto watches = nlohmann::json::parse(run.out)["watches"];
    ASSERT_EQ(watches.size(), 3u);
    // Watches are listed in the order they were added.
    const auto& fortnight = watches[0];
    // A range watch's date is its first day.
    EXPECT_EQ(fortnight["date"], "2030-01-02"); // the first day
    EXPECT_EQ(fortnight["dateFrom"], "2030-01-02");
    EXPECT_EQ(fortnight["dateTo"], "2030-01-15");
    EXPECT_EQ(fortnight["flight"], "MU5101");
    EXPECT_EQ(fortnight["departAfter"], "07:30");
    EXPECT_EQ(fortnight["departBefore"], "");
    EXPECT_EQ(fortnight["sites"], u8"携程&艺龙&"); // fourteen days: the month scan's sites
    EXPECT_EQ(watches[1]["sites"], "ALL"); // four days: every site, as a search asks
    // A single-day watch keeps the range and flight fields as empty strings.
    EXPECT_EQ(watches[2]["dateFrom"], "");
    EXPECT_EQ(watches[2]["dateTo"], "");
    EXPECT_EQ(watches[2]["flight"], "");

    run = Cli("watch list --format table", env);
    ASSERT_EQ(run.status, 0) << run.err;
    // The table shows a range as its first date plus the last day's month and day, and each time
    // window with its boundary.
    for (const char* shown : { u8"航班与时段", u8"2030-01-02 至 01-15", u8"MU5101 07:30 后起飞", u8"12:00 前起飞" })
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
}

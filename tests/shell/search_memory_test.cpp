// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/search_memory.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

RememberedRoute R(const std::string& dep, const std::string& arr)
{
    // City names come from a fixed table keyed by code, and at throws for a code missing there, so
    // steps may use only these codes. SHA and PVG share a city, which lets a case show that routes
    // differ by code.
    static const std::map<std::string, std::string> cities
        = { { "PEK", "北京" }, { "SHA", "上海" }, { "PVG", "上海" }, { "CTU", "成都" }, { "CAN", "广州" },
              { "SZX", "深圳" }, { "XMN", "厦门" }, { "KMG", "昆明" }, { "HGH", "杭州" } };
    RememberedRoute route;
    route.strDepCode = dep;
    route.strArrCode = arr;
    route.strDepCity = cities.at(dep);
    route.strArrCity = cities.at(arr);
    return route;
}

RememberedForm F(const std::string& dep, const std::string& arr, const std::string& date = "2026-12-20")
{
    RememberedForm form;
    form.route = R(dep, arr);
    form.strDate = date;
    return form;
}

// "PEK-SHA" (and "*PEK-SHA" when starred), in the order offered.
std::string Shown(const CSearchMemory& memory)
{
    // Routes are joined by single spaces in the order Routes() gives them, with a star before each
    // starred route.
    std::string out;
    for (const RememberedRoute& r : memory.Routes())
        out += std::string(out.empty() ? "" : " ") + (r.bStarred ? "*" : "") + r.strDepCode + "-" + r.strArrCode;
    return out;
}

// Steps: "+PEK-SHA" searches the route, "*PEK-SHA" stars it, "-PEK-SHA" takes the star away.
void Apply(CSearchMemory& memory, const std::string& step)
{
    // Steps are fixed width: the operator, a three-letter code, a dash and another three-letter
    // code, read at offsets 1 and 5.
    const RememberedRoute route = R(step.substr(1, 3), step.substr(5, 3));
    // Any step that does not start with + changes a star, and Star must report success, because
    // every starred route in the cases was searched first.
    if (step[0] == '+')
        memory.Remember(F(route.strDepCode, route.strArrCode));
    else
        EXPECT_TRUE(memory.Star(route, step[0] == '*')) << step;
}

fs::path TempDir(const char* name)
{
    // Leftovers from an earlier run are removed, so each test starts with an empty directory of
    // its own name.
    fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Binary mode writes the bytes as given, including the NUL and high bytes of the corrupt case.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

// Routes are kept newest first and once per exact code pair, so a return trip or another airport
// is a separate route. At most five unstarred routes are kept; starred ones come first, newest
// first, and do not count against the five. Trimming happens on a search: an unstarred route stays
// as a sixth entry until the next Remember drops the oldest.
TEST(SearchMemory, RouteListRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        const char* shown;
    };
    const Case cases[] = {
        { "newest first, each route once", { "+PEK-SHA", "+SHA-CTU", "+PEK-SHA" }, "PEK-SHA SHA-CTU" },
        { "the way back is a route of its own", { "+PEK-SHA", "+SHA-PEK" }, "SHA-PEK PEK-SHA" },
        { "another airport of a city is another route", { "+PEK-SHA", "+PEK-PVG" }, "PEK-PVG PEK-SHA" },
        { "five most recent", { "+PEK-SHA", "+PEK-CTU", "+PEK-CAN", "+PEK-SZX", "+PEK-XMN", "+PEK-KMG", "+PEK-HGH" },
            "PEK-HGH PEK-KMG PEK-XMN PEK-SZX PEK-CAN" },
        { "starred first", { "+PEK-SHA", "+PEK-CTU", "+PEK-CAN", "*PEK-SHA" }, "*PEK-SHA PEK-CAN PEK-CTU" },
        { "starred kept beyond the five",
            { "+PEK-SHA", "*PEK-SHA", "+PEK-CTU", "+PEK-CAN", "+PEK-SZX", "+PEK-XMN", "+PEK-KMG", "+PEK-HGH" },
            "*PEK-SHA PEK-HGH PEK-KMG PEK-XMN PEK-SZX PEK-CAN" },
        { "starred among themselves newest first", { "+PEK-SHA", "+PEK-CTU", "*PEK-SHA", "*PEK-CTU", "+PEK-CAN" },
            "*PEK-CTU *PEK-SHA PEK-CAN" },
        { "a starred route searched again keeps its star", { "+PEK-SHA", "*PEK-SHA", "+PEK-CTU", "+PEK-SHA" },
            "*PEK-SHA PEK-CTU" },
        { "unstarred stays until a search makes room",
            { "+PEK-SHA", "*PEK-SHA", "+PEK-CTU", "+PEK-CAN", "+PEK-SZX", "+PEK-XMN", "+PEK-KMG", "-PEK-SHA" },
            "PEK-KMG PEK-XMN PEK-SZX PEK-CAN PEK-CTU PEK-SHA" },
        { "and goes with the next search",
            { "+PEK-SHA", "*PEK-SHA", "+PEK-CTU", "+PEK-CAN", "+PEK-SZX", "+PEK-XMN", "+PEK-KMG", "-PEK-SHA",
                "+PEK-HGH" },
            "PEK-HGH PEK-KMG PEK-XMN PEK-SZX PEK-CAN" },
    };
    for (const Case& c : cases) {
        CSearchMemory memory;
        for (const std::string& step : c.steps)
            Apply(memory, step);
        EXPECT_EQ(Shown(memory), c.shown) << c.what;
    }
    CSearchMemory memory;
    memory.Remember(F("PEK", "SHA"));
    // Star returns false for a route that is not in the list.
    EXPECT_FALSE(memory.Star(R("SHA", "PEK"), true)) << "a route never searched has no star to set";
    // Form() holds the last form remembered.
    ASSERT_TRUE(memory.Form());
    EXPECT_EQ(memory.Form()->route.strArrCode, "SHA");
}

// A date from today on is kept. A past or missing date becomes tomorrow, and a return date moves
// by the same number of days. For example, 2026-12-10 and 2026-12-13 with today 2026-12-15 become
// 2026-12-16 and 2026-12-19, keeping the three-day span, and from 2028-02-28 a two-day trip lands
// on 2028-02-29 and 2028-03-02. A return date before the departure, or one with no departure, is
// dropped.
TEST(SearchMemory, DateMovesToTodayOrLater)
{
    struct Case {
        const char* today;
        const char* date;
        const char* back;
        const char* wantDate;
        const char* wantBack;
    };
    const Case cases[] = {
        { "2026-12-15", "2026-12-20", "", "2026-12-20", "" },
        { "2026-12-15", "2026-12-15", "2026-12-15", "2026-12-15", "2026-12-15" },
        { "2026-12-15", "2026-12-20", "2026-12-27", "2026-12-20", "2026-12-27" },
        // A past date becomes the window's own first date, tomorrow.
        { "2026-12-15", "2026-12-14", "", "2026-12-16", "" },
        { "2026-12-15", "2026-12-10", "2026-12-13", "2026-12-16", "2026-12-19" },
        { "2026-12-31", "2026-12-30", "2027-01-02", "2027-01-01", "2027-01-04" },
        { "2028-02-28", "2027-02-27", "2027-03-01", "2028-02-29", "2028-03-02" },
        // Return dates that never fitted, and no date at all.
        { "2026-12-15", "2026-12-20", "2026-12-18", "2026-12-20", "" },
        { "2026-12-15", "2026-12-10", "2026-12-08", "2026-12-16", "" },
        { "2026-12-15", "", "2026-12-20", "2026-12-16", "" },
    };
    for (const Case& c : cases) {
        RememberedForm form = F("PEK", "SHA", c.date);
        form.strReturnDate = c.back;
        const RememberedForm today = FormForToday(form, c.today);
        EXPECT_EQ(today.strDate, c.wantDate) << c.today << " " << c.date << " " << c.back;
        EXPECT_EQ(today.strReturnDate, c.wantBack) << c.today << " " << c.date << " " << c.back;
    }
}

TEST(SearchMemory, SitesNoLongerKnownAreDropped)
{
    // In pick mode, names the program does not list are removed, and ALL is not kept as a pick.
    // When nothing remains, the mode falls back to auto with an empty list.
    RememberedForm form = F("PEK", "SHA");
    form.strSiteMode = "pick";
    form.listSites = { "春秋航空", "长城航空", "携程" };
    RememberedForm today = FormForToday(form, "2026-12-15");
    EXPECT_EQ(today.strSiteMode, "pick");
    EXPECT_EQ(today.listSites, (std::vector<std::string> { "春秋航空", "携程" }));

    form.listSites = { "长城航空", "ALL" };
    today = FormForToday(form, "2026-12-15");
    EXPECT_EQ(today.strSiteMode, "auto") << "a pick with nothing left is the program's choice";
    EXPECT_TRUE(today.listSites.empty());
}

TEST(SearchMemory, PageFormsThatAreNoSearchAreRefused)
{
    // A full page form is read: a repeated site is kept once and the non-string 7 is skipped,
    // leaving one site.
    const auto form = FormFromJson(
        Utf8FromGbk(R"({"depCity":"北京","depCode":"PEK","arrCity":"上海","arrCode":"SHA","date":"2026-12-20",)"
                    R"("returnDate":"2026-12-23","extraDays":2,"siteMode":"pick","sites":["春秋航空","春秋航空",7]})"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->route.strDepCity, "北京");
    EXPECT_EQ(form->strReturnDate, "2026-12-23");
    EXPECT_EQ(form->nExtraDays, 2);
    EXPECT_EQ(form->listSites, std::vector<std::string> { "春秋航空" });

    // Refused forms: the same departure and arrival city, an empty departure code, a code with
    // path characters, a comma inside a city name, a JSON array instead of an object, and cut-off
    // text.
    for (const char* bad : {
             R"({"depCity":"北京","depCode":"PEK","arrCity":"北京","arrCode":"NAY"})",
             R"({"depCity":"北京","depCode":"","arrCity":"上海","arrCode":"SHA"})",
             R"({"depCity":"北京","depCode":"../x","arrCity":"上海","arrCode":"SHA"})",
             R"({"depCity":"北京,上海","depCode":"PEK","arrCity":"上海","arrCode":"SHA"})",
             R"(["北京","上海"])",
             "{",
         })
        EXPECT_FALSE(FormFromJson(Utf8FromGbk(bad))) << bad;
}

TEST(SearchMemory, FileKeepsFormAndRoutes)
{
    // The state subdirectory does not exist yet, so SaveSearchMemory must create it.
    const fs::path path = TempDir("search_memory_roundtrip") / "state" / "search_form.json";
    CSearchMemory memory;
    RememberedForm form = F("PEK", "CTU", "2026-12-20");
    form.strReturnDate = "2026-12-24";
    form.nExtraDays = 4;
    form.strSiteMode = "pick";
    form.listSites = { "四川航空", "携程" };
    // SHA-PEK is remembered and starred before PEK-CTU, so reading it back tests that the star
    // still puts it first.
    memory.Remember(F("SHA", "PEK"));
    memory.Star(R("SHA", "PEK"), true);
    memory.Remember(form);
    ASSERT_TRUE(SaveSearchMemory(path.string(), memory));

    CSearchMemory read;
    ASSERT_TRUE(LoadSearchMemory(path.string(), &read));
    EXPECT_EQ(Shown(read), "*SHA-PEK PEK-CTU");
    ASSERT_TRUE(read.Form());
    EXPECT_EQ(read.Form()->route.strDepCity, "北京");
    EXPECT_EQ(read.Form()->route.strArrCity, "成都");
    EXPECT_EQ(read.Form()->strReturnDate, "2026-12-24");
    EXPECT_EQ(read.Form()->nExtraDays, 4);
    EXPECT_EQ(read.Form()->listSites, form.listSites);
    // The page's copy is moved to today and starred first.
    const std::string page = PageMemoryJson(read, "2026-12-22");
    // These searches depend on the exact key order and spacing PageMemoryJson writes.
    EXPECT_NE(page.find(R"("date":"2026-12-23","depCity":")" + Utf8FromGbk("北京")), std::string::npos) << page;
    EXPECT_NE(page.find(R"("returnDate":"2026-12-27")"), std::string::npos) << page;
    // The starred SHA route must appear before the PEK one in the page text.
    EXPECT_LT(page.find(R"("depCode":"SHA","starred":true)"), page.find(R"("depCode":"PEK","starred":false)")) << page;
}

TEST(SearchMemory, MissingEmptyAndCorruptFilesStartAfresh)
{
    const fs::path dir = TempDir("search_memory_corrupt");
    const fs::path path = dir / "search_form.json";
    CSearchMemory memory;
    // A missing file loads as success with an empty memory.
    EXPECT_TRUE(LoadSearchMemory(path.string(), &memory)) << "no file yet is no fault";
    EXPECT_TRUE(memory.m_listRoutes.empty());

    struct Case {
        const char* what;
        std::string text;
        const char* shown;
        bool form;
        bool movedAside;
    };
    const std::string good = Utf8FromGbk(R"({"depCity":"北京","depCode":"PEK","arrCity":"上海","arrCode":"SHA"})");
    const std::string star
        = Utf8FromGbk(R"({"depCity":"成都","depCode":"CTU","arrCity":"上海","arrCode":"SHA","starred":true})");
    // Each load fails yet keeps what it can: routes that parse beside bad ones, and a good form
    // beside unusable routes. A file is moved aside as .damaged only when it cannot be read as an
    // object at all; an empty file, or one with only some bad parts, stays in place.
    const Case cases[] = {
        { "empty", "", "", false, false },
        { "cut short", R"({"version":1,"routes":[)" + star, "", false, true },
        { "binary", std::string("\x00\xff\xfe{", 4), "", false, true },
        { "not an object", "[1,2,3]", "", false, true },
        { "a bad route among good ones", R"({"routes":[)" + star + R"(,{"depCity":7},"x",)" + good + "]}",
            "*CTU-SHA PEK-SHA", false, false },
        { "a bad form beside the favourites", R"({"form":{"depCode":5},"routes":[)" + star + "]}", "*CTU-SHA", false,
            false },
        { "routes that are no list beside a form", R"({"form":)" + good + R"(,"routes":{"a":1}})", "", true, false },
    };
    for (const Case& c : cases) {
        // The previous case's damaged copy is removed, so movedAside reflects this case only.
        fs::remove(dir / "search_form.json.damaged");
        WriteFile(path, c.text);
        // The memory still holds the previous case's routes, and the exact Shown result proves
        // that the load clears them first, even when it fails.
        const Status loaded = LoadSearchMemory(path.string(), &memory);
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(Shown(memory), c.shown) << c.what;
        EXPECT_EQ(memory.Form().has_value(), c.form) << c.what;
        EXPECT_EQ(fs::exists(dir / "search_form.json.damaged"), c.movedAside) << c.what;
        // The next search writes a sound file again.
        memory.Remember(F("PEK", "CAN"));
        ASSERT_TRUE(SaveSearchMemory(path.string(), memory)) << c.what;
        ASSERT_TRUE(LoadSearchMemory(path.string(), &memory)) << c.what;
        const std::string shown = c.shown;
        // Salvaged routes are counted from the spaces in the expected list: *CTU-SHA PEK-SHA has
        // one space, so two routes, and three are expected after the new search.
        const size_t kept = shown.empty() ? 0 : std::count(shown.begin(), shown.end(), ' ') + 1;
        EXPECT_EQ(memory.Routes().size(), kept + 1) << c.what;
    }

    // A file far larger than any the program writes is not read at all.
    WriteFile(path, std::string(1 << 20, ' '));
    // The loop's last load left routes in memory, and they are gone after this refusal, so a
    // refused load also clears the memory.
    EXPECT_FALSE(LoadSearchMemory(path.string(), &memory));
    EXPECT_TRUE(memory.m_listRoutes.empty());
}

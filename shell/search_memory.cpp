// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_memory.h"

#include "platform/bounded_read.h"
#include "platform/file_io.h"
#include "platform/gbk.h"
#include "search_form.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

using nlohmann::json;

// Written into the saved file by SearchMemoryFileText; ReadSearchMemory does not look at it.
constexpr int kFileVersion = 1;
// The file holds a form and some routes: a few kilobytes. Anything far
// larger was not written by the program.
constexpr size_t kMostFileBytes = size_t { 256 } << 10;
// A city name is a few characters; a code at most eight letters or digits.
constexpr size_t kLongestCity = 64;
// Also the limit IsCode applies here. An empty code passes IsCode, so IsRoute checks the departure
// code's emptiness separately.
constexpr size_t kLongestCode = 8;
// The cap on how many picked sites FormFrom keeps; later entries in the file are dropped.
constexpr size_t kMostSites = 64;

// Bytes are compared as unsigned, so GBK's high multi-byte characters pass and only control bytes
// below 0x20 are refused.
bool IsCity(const std::string& text)
{
    if (text.empty() || text.size() > kLongestCity)
        return false;
    // Names come from the page and the file: nothing a page or a form field
    // would show oddly, and no comma, which separates the form's fields.
    return std::none_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == ','; });
}

bool IsCode(const std::string& text)
{
    return text.size() <= kLongestCode
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A route a search could have asked: both cities, a departure code, and two
// different places.
bool IsRoute(const RememberedRoute& route)
{
    // Needs both cities valid and different, a non-empty departure code and different codes. An
    // empty arrival code is allowed.
    return IsCity(route.strDepCity) && IsCity(route.strArrCity) && !route.strDepCode.empty() && IsCode(route.strDepCode)
        && IsCode(route.strArrCode) && route.strDepCity != route.strArrCity && route.strDepCode != route.strArrCode;
}

// Whole days from `from` to `to`, both valid "%Y-%m-%d" dates.
long DaysBetween(const std::string& from, const std::string& to)
{
    // Noon under timegm keeps every day exactly 86400 seconds apart. For example, "2024-02-28" to
    // "2024-03-01" gives 2 and the reverse gives -2.
    const auto noon = [](const std::string& date) {
        std::tm t {};
        t.tm_year = std::stoi(date.substr(0, 4)) - 1900;
        t.tm_mon = std::stoi(date.substr(5, 2)) - 1;
        t.tm_mday = std::stoi(date.substr(8, 2));
        t.tm_hour = 12;
        return timegm(&t);
    };
    return static_cast<long>((noon(to) - noon(from)) / 86400);
}

// A missing key or a non-string value gives "". Strings are converted from the file's UTF-8 to
// GBK.
std::string Text(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? GbkFromUtf8(it->get<std::string>()) : std::string();
}

// Returns nothing when the route fails IsRoute. A "starred" value counts only when it is the
// boolean true, so "yes" or 1 reads as not starred.
std::optional<RememberedRoute> RouteFrom(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    RememberedRoute route;
    route.strDepCity = Text(object, "depCity");
    route.strArrCity = Text(object, "arrCity");
    route.strDepCode = Text(object, "depCode");
    route.strArrCode = Text(object, "arrCode");
    const auto starred = object.find("starred");
    route.bStarred = starred != object.end() && starred->is_boolean() && starred->get<bool>();
    if (!IsRoute(route))
        return std::nullopt;
    return route;
}

// The form's route never carries a star, because stars belong to the routes list.
std::optional<RememberedForm> FormFrom(const json& object)
{
    const auto route = RouteFrom(object);
    if (!route)
        return std::nullopt;
    RememberedForm form;
    form.route = *route;
    form.route.bStarred = false;
    // A date that is none is the window's first date again (FormForToday).
    form.strDate = Text(object, "date");
    if (!IsCalendarDate(form.strDate))
        form.strDate.clear();
    // An invalid return date is cleared the same way as the departure date.
    form.strReturnDate = Text(object, "returnDate");
    if (!IsCalendarDate(form.strReturnDate))
        form.strReturnDate.clear();
    // Only 2 or 4 are kept and any other integer becomes 0. A missing or non-integer value leaves
    // the default.
    const auto extra = object.find("extraDays");
    if (extra != object.end() && extra->is_number_integer()) {
        const auto days = extra->get<long long>();
        form.nExtraDays = days == 2 || days == 4 ? static_cast<int>(days) : 0;
    }
    // An unknown or missing mode reads as "auto".
    const std::string mode = Text(object, "siteMode");
    form.strSiteMode = mode == "all" || mode == "pick" ? mode : "auto";
    const auto sites = object.find("sites");
    // Sites are read only in "pick" mode. Non-string and empty entries are skipped, and repeats
    // are kept once in their first position.
    if (form.strSiteMode == "pick" && sites != object.end() && sites->is_array()) {
        for (const json& site : *sites) {
            if (form.listSites.size() >= kMostSites)
                break;
            if (site.is_string()) {
                const std::string key = GbkFromUtf8(site.get<std::string>());
                if (!key.empty()
                    && std::find(form.listSites.begin(), form.listSites.end(), key) == form.listSites.end())
                    form.listSites.push_back(key);
            }
        }
    }
    return form;
}

// withStar is false for the form's route, whose star is always cleared.
json RouteJson(const RememberedRoute& route, bool withStar)
{
    json out = { { "depCity", Utf8FromGbk(route.strDepCity) }, { "depCode", Utf8FromGbk(route.strDepCode) },
        { "arrCity", Utf8FromGbk(route.strArrCity) }, { "arrCode", Utf8FromGbk(route.strArrCode) } };
    if (withStar)
        out["starred"] = route.bStarred;
    return out;
}

json FormJson(const RememberedForm& form)
{
    json out = RouteJson(form.route, false);
    // The dates and site mode are written without conversion; FormFrom only accepts calendar dates
    // and known modes, which are ASCII.
    out["date"] = form.strDate;
    out["returnDate"] = form.strReturnDate;
    out["extraDays"] = form.nExtraDays;
    out["siteMode"] = form.strSiteMode;
    json sites = json::array();
    for (const std::string& site : form.listSites)
        sites.push_back(Utf8FromGbk(site));
    out["sites"] = sites;
    return out;
}

json RoutesArray(const std::vector<RememberedRoute>& routes)
{
    json out = json::array();
    for (const RememberedRoute& route : routes)
        out.push_back(RouteJson(route, true));
    return out;
}

// Compact output. error_handler_t::replace turns invalid UTF-8 into replacement characters instead
// of throwing from dump.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

} // namespace

// The star is not compared, so a starred and an unstarred entry of the same trip match.
bool RememberedRoute::SameRoute(const RememberedRoute& other) const
{
    return strDepCity == other.strDepCity && strArrCity == other.strArrCity && strDepCode == other.strDepCode
        && strArrCode == other.strArrCode;
}

// If the route is already remembered, it moves to the front and keeps its star. For example, with
// routes [A, B*, C], remembering B gives [B*, A, C] before Prune.
void CSearchMemory::Remember(const RememberedForm& form)
{
    RememberedRoute route = form.route;
    route.bStarred = false;
    // The route moves to the front and keeps its star.
    const auto it = std::find_if(
        m_listRoutes.begin(), m_listRoutes.end(), [&](const RememberedRoute& kept) { return kept.SameRoute(route); });
    if (it != m_listRoutes.end()) {
        route.bStarred = it->bStarred;
        m_listRoutes.erase(it);
    }
    m_listRoutes.insert(m_listRoutes.begin(), route);
    m_form = form;
    m_form->route.bStarred = false;
    Prune();
}

// Changes only the first matching entry and returns false when the route is not in the list, so
// starring never adds a route.
bool CSearchMemory::Star(const RememberedRoute& route, bool starred)
{
    for (RememberedRoute& kept : m_listRoutes) {
        if (kept.SameRoute(route)) {
            kept.bStarred = starred;
            return true;
        }
    }
    return false;
}

std::vector<RememberedRoute> CSearchMemory::Routes() const
{
    std::vector<RememberedRoute> routes = m_listRoutes;
    // Starred routes come first, and each group keeps its newest-first order.
    std::stable_partition(routes.begin(), routes.end(), [](const RememberedRoute& r) { return r.bStarred; });
    return routes;
}

// Walks newest first. The first kRecentRoutes distinct routes stay, starred or not, and older ones
// stay only when starred. The total is capped at kMostRoutes.
void CSearchMemory::Prune()
{
    std::vector<RememberedRoute> kept;
    size_t recent = 0;
    for (const RememberedRoute& route : m_listRoutes) {
        const bool twice = std::any_of(
            kept.begin(), kept.end(), [&](const RememberedRoute& other) { return other.SameRoute(route); });
        // The first of two entries of a route is its newest.
        if (twice)
            continue;
        const bool latest = recent < kRecentRoutes;
        // Counts every distinct route, starred ones included, so starred routes near the front use
        // up recent places.
        ++recent;
        if ((route.bStarred || latest) && kept.size() < kMostRoutes)
            kept.push_back(route);
    }
    m_listRoutes = std::move(kept);
}

// Dates are changed only when today is a valid date. A departure that is missing or already past
// moves to tomorrow. For example, with today 2024-05-10, a trip of 2024-05-01 to 2024-05-04
// becomes 2024-05-11 to 2024-05-14.
RememberedForm FormForToday(RememberedForm form, const std::string& today)
{
    if (IsCalendarDate(today)) {
        const bool round = !form.strReturnDate.empty();
        if (!IsCalendarDate(form.strDate) || form.strDate < today) {
            const std::string tomorrow = ShiftDate(today, 1);
            // The trip keeps its length; a return date that never fitted goes.
            if (round && IsCalendarDate(form.strDate) && form.strReturnDate >= form.strDate)
                form.strReturnDate
                    = ShiftDate(tomorrow, static_cast<int>(DaysBetween(form.strDate, form.strReturnDate)));
            else
                form.strReturnDate.clear();
            form.strDate = tomorrow;
        } else if (round && form.strReturnDate < form.strDate) {
            form.strReturnDate.clear();
        }
    }
    std::vector<std::string> known;
    // The '&' is appended so UnknownSiteIn treats the key as one complete piece. A key holding '&'
    // passes only if every part is known. ALL is dropped explicitly because UnknownSiteIn accepts
    // it.
    for (const std::string& site : form.listSites)
        if (UnknownSiteIn(site + "&").empty() && site != "ALL")
            known.push_back(site);
    form.listSites = std::move(known);
    // A pick with no known sites left falls back to "auto". Other modes carry no site list.
    if (form.strSiteMode == "pick" && form.listSites.empty())
        form.strSiteMode = "auto";
    if (form.strSiteMode != "pick")
        form.listSites.clear();
    return form;
}

std::optional<RememberedForm> FormFromJson(const std::string& utf8)
{
    // Parsing without exceptions marks bad JSON as discarded, and that gives nothing.
    const json value = json::parse(utf8, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return FormFrom(value);
}

std::optional<RememberedRoute> RouteFromJson(const std::string& utf8)
{
    const json value = json::parse(utf8, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return RouteFrom(value);
}

std::string PageMemoryJson(const CSearchMemory& memory, const std::string& today)
{
    // The routes are sent starred first, and the form is moved forward to today's dates; "form"
    // stays null when none is remembered.
    json out = { { "form", nullptr }, { "routes", RoutesArray(memory.Routes()) } };
    if (memory.Form())
        out["form"] = FormJson(FormForToday(*memory.Form(), today));
    return Dump(out);
}

std::string RoutesJson(const CSearchMemory& memory) { return Dump(RoutesArray(memory.Routes())); }

std::string SearchMemoryFileText(const CSearchMemory& memory)
{
    // Saves m_listRoutes in recency order rather than starred first, and the form with its dates
    // as stored, so reading the file back restores the same order.
    json out = { { "version", kFileVersion }, { "form", nullptr }, { "routes", RoutesArray(memory.m_listRoutes) } };
    if (memory.Form())
        out["form"] = FormJson(*memory.Form());
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

Status ReadSearchMemory(const std::string& utf8, CSearchMemory* memory)
{
    *memory = CSearchMemory();
    const json value = json::parse(utf8, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return { StatusCode::Invalid, "not a remembered search (no JSON object)" };
    std::string lost;
    const auto routes = value.find("routes");
    if (routes != value.end() && routes->is_array()) {
        size_t dropped = 0;
        for (const json& entry : *routes) {
            if (auto route = RouteFrom(entry))
                memory->m_listRoutes.push_back(*route);
            else
                ++dropped;
        }
        if (dropped > 0)
            lost = std::to_string(dropped) + " unreadable route(s) left out";
    } else if (routes != value.end()) {
        lost = "the routes are unreadable";
    }
    // Prune runs on the loaded list, so duplicates and routes beyond the limits are dropped
    // without being counted as lost.
    memory->Prune();
    const auto form = value.find("form");
    if (form != value.end() && !form->is_null()) {
        memory->m_form = FormFrom(*form);
        if (!memory->m_form)
            lost += std::string(lost.empty() ? "" : "; ") + "the last form is unreadable";
    }
    // Returns Invalid with the lost parts listed, while memory keeps whatever could be read.
    if (!lost.empty())
        return { StatusCode::Invalid, lost };
    return Status::Ok();
}

Status LoadSearchMemory(const std::string& path, CSearchMemory* memory)
{
    *memory = CSearchMemory();
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, is a fresh start and returns Ok
    // with empty memory.
    if (!std::filesystem::exists(path, ec))
        return Status::Ok();
    std::string text;
    if (Status read = ReadFileBounded(path, kMostFileBytes, &text, true); !read)
        return read;
    // A file of only whitespace is reported but left in place.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return { StatusCode::Invalid, path + ": empty, starting afresh" };
    Status status = ReadSearchMemory(text, memory);
    // The file is kept whenever it read cleanly or gave at least one route or the form; a failing
    // status then gets the path as a prefix.
    if (status || !memory->m_listRoutes.empty() || memory->m_form)
        return status.IsOk() ? status : Status(status.Code(), path + ": " + status.Message());
    // Nothing could be read: the file stays beside for a person, the next
    // search starts a new one.
    const std::string aside = path + ".damaged";
    // A failed rename sets ec, and the message then omits the kept-as name.
    std::filesystem::rename(path, aside, ec);
    return { status.Code(),
        path + ": " + status.Message() + (ec ? ", starting afresh" : ", kept as " + aside + ", starting afresh") };
}

Status SaveSearchMemory(const std::string& path, const CSearchMemory& memory)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // ec stays clear when there is no folder part, so the check below only reports
    // create_directories failing.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (ec)
        return Status::FromErrno(ec.value(), folder.string());
    return WriteFileAtomically(path, SearchMemoryFileText(memory), false, 0600);
}

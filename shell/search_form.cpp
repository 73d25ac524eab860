// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_form.h"

#include "platform/pattern.h"
#include "records/records.h"
#include "search_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

// Case-insensitive match: "true", "True" and "TRUE" all count, while anything else, the empty text
// included, is false. Only the by-value copy is upper-cased.
bool IsTrue(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text == "TRUE";
}

// Airport codes go into file names and request addresses: only letters and
// digits can be what they claim to be, and no code is longer than eight.
bool IsCode(const std::string& text)
{
    constexpr size_t kLongestCode = 8;
    if (text.size() > kLongestCode)
        return false;
    // An empty text passes. CheckSearchForm tests the departure code for emptiness on its own, so
    // an empty arrival code is accepted.
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

// Splits on '&' and looks each piece up in SiteTableOrder(). Empty pieces, such as the one after a
// trailing '&', and the word ALL are let through. Both "ALL&" and "" therefore give "".
std::string UnknownSiteIn(const std::string& sites)
{
    const auto& keys = SiteTableOrder();
    size_t start = 0;
    while (start < sites.size()) {
        size_t end = sites.find('&', start);
        if (end == std::string::npos)
            end = sites.size();
        const std::string piece = sites.substr(start, end - start);
        if (!piece.empty() && piece != "ALL" && std::find(keys.begin(), keys.end(), piece) == keys.end())
            return piece;
        start = end + 1;
    }
    return "";
}

namespace {

// Writes y, m and d once the shape passes (ten characters, dashes at 4 and 7, digits elsewhere),
// even if the range check then fails. For example, "2023-02-29" fails because 2023 is not a leap
// year, so February's limit stays 28, while "2024-02-29" passes. 1900 is not a leap year and 2000
// is.
bool ParseDate(const std::string& text, int& y, int& m, int& d)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i : { 0, 1, 2, 3, 5, 6, 8, 9 })
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    y = std::stoi(text.substr(0, 4));
    m = std::stoi(text.substr(5, 2));
    d = std::stoi(text.substr(8, 2));
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Month 00 or 13 stops here, before days[m - 1] is read.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int limit = days[m - 1] + (m == 2 && leap ? 1 : 0);
    return d <= limit;
}

} // namespace

bool IsCalendarDate(const std::string& text)
{
    int y, m, d;
    return ParseDate(text, y, m, d);
}

// timegm normalises an out-of-range day, so a shift can cross months and years: "2024-02-28"
// shifted by 2 sets tm_mday to 30 of February, which comes back as "2024-03-01". Negative shifts
// work the same way. An invalid date gives "".
std::string ShiftDate(const std::string& date, int days)
{
    int y, m, d;
    if (!ParseDate(date, y, m, d))
        return "";
    std::tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d + days;
    t.tm_hour = 12;
    time_t when = timegm(&t);
    std::tm out {};
    gmtime_r(&when, &out);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday);
    return buffer;
}

// The checks run in a fixed order and the first failure's message is returned. form is written
// only after every check passes, so a failed call leaves it untouched. Fields: 0 and 1 are the
// cities, 2 and 3 their codes, 4 the date, 5 the return flag, 6 and 7 bThreeDay and bFiveDay, 8
// the return date, 9 the sites and 10 an optional day count.
std::string CheckSearchForm(const std::string& text, const std::string& today, SearchForm& form)
{
    static const char kNoDeparture[] = "请输入出发城市!";
    static const char kNoArrival[] = "请输入到达城市!";
    static const char kNoDepartureCode[] = "无法找到出发机场代码!";
    static const char kSameCity[] = "出发城市和到达城市不能相同!";
    static const char kBadDate[] = "出发日期错误：请选择今天或今天之后的日期!";
    static const char kBadReturn[] = "回程日期错误：请选择出发日期之后的日期!";
    // Checks beyond the window's own, each with a message that names what is wrong.
    static const char kWrongFieldCount[] = "查询条件格式错误：应有10项，以逗号分隔!";
    static const char kBadDepartureCode[] = "出发机场代码错误：最多8位字母或数字!";
    static const char kBadArrivalCode[] = "到达机场代码错误：最多8位字母或数字!";
    static const char kNoSuchDate[] = "出发日期错误：没有这一天!";
    static const char kNoSuchReturnDate[] = "回程日期错误：没有这一天!";
    static const char kUnknownSite[] = "未知的查询网站：";
    static const char kBadDays[] = "查询天数错误：应为 2 到 31 天!";
    static const char kDaysAndOtherDates[] = "连续多天查询不能同时选择返程、+2 天或 +4 天!";

    // The page writes an empty departure city as a leading comma, which the
    // split drops: that form lacks its departure, not a field.
    if (text.empty() || text[0] == ',')
        return kNoDeparture;
    std::vector<std::string> f = SplitByPattern(text, ",");
    // Fewer than ten fields fails here. Extra fields are allowed, and only the eleventh is read.
    if (f.size() < 10)
        return kWrongFieldCount;
    if (f[0].empty())
        return kNoDeparture;
    if (f[1].empty())
        return kNoArrival;
    if (f[2].empty())
        return kNoDepartureCode;
    if (!IsCode(f[2]))
        return kBadDepartureCode;
    if (f[0] == f[1])
        return kSameCity;
    if (f[2] == f[3])
        return kSameCity;
    if (!IsCode(f[3]))
        return kBadArrivalCode;
    // Plain string comparison orders zero-padded "%Y-%m-%d" dates correctly, so "2024-05-09" <
    // "2024-05-10". This runs before the calendar check, so an early malformed date gets kBadDate
    // rather than kNoSuchDate.
    if (f[4] < today)
        return kBadDate;
    if (!IsCalendarDate(f[4]))
        return kNoSuchDate;
    const bool back = IsTrue(f[5]);
    // A return on the departure day itself passes; only an earlier one fails. The return date is
    // checked only when the return flag is set.
    if (back && f[8] < f[4])
        return kBadReturn;
    if (back && !IsCalendarDate(f[8]))
        return kNoSuchReturnDate;
    if (std::string unknown = UnknownSiteIn(f[9]); !unknown.empty())
        return kUnknownSite + unknown + "!";
    // An eleventh field, when there is one, asks for that many consecutive dates.
    int days = 0;
    if (f.size() > 10 && !f[10].empty()) {
        const std::string& text = f[10];
        const bool digits = text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
        // Only one or two digits reach std::stoi, so "031" or "+5" become -1 and fail the range
        // check below.
        days = digits ? std::stoi(text) : -1;
        if (days < kMinSearchDays || days > kMaxSearchDays)
            return kBadDays;
        // A day count excludes the return trip and both extra-day flags, because each of them asks
        // for other dates.
        if (back || IsTrue(f[6]) || IsTrue(f[7]))
            return kDaysAndOtherDates;
    }

    form.strDepCity = f[0];
    form.strArrCity = f[1];
    form.strDepCode = f[2];
    form.strArrCode = f[3];
    form.strDate = f[4];
    form.bReturn = back;
    form.bThreeDay = IsTrue(f[6]);
    form.bFiveDay = IsTrue(f[7]);
    form.strReturnDate = f[8];
    form.strSites = f[9];
    form.nDays = days;
    return "";
}

// Writes the fields in the order CheckSearchForm reads them. The day count is appended only when
// nDays is positive, so nDays 0 stays 0 when read back.
std::string FormatSearchForm(const SearchForm& form)
{
    auto flag = [](bool b) { return std::string(b ? "TRUE" : "FALSE"); };
    // A trailing comma keeps an empty site field a field of its own.
    return form.strDepCity + "," + form.strArrCity + "," + form.strDepCode + "," + form.strArrCode + "," + form.strDate
        + "," + flag(form.bReturn) + "," + flag(form.bThreeDay) + "," + flag(form.bFiveDay) + "," + form.strReturnDate
        + "," + form.strSites + "," + (form.nDays > 0 ? std::to_string(form.nDays) + "," : "");
}

Route SearchForm::GetRoute() const
{
    // The return date is left empty for a one-way form even if strReturnDate holds an old value.
    return { strDepCity, strArrCity, strDepCode, strArrCode, strDate, bReturn ? strReturnDate : "" };
}

void SearchForm::SetRoute(const Route& route)
{
    strDepCity = route.m_strDepCity;
    strArrCity = route.m_strArrCity;
    strDepCode = route.m_strDepCode;
    strArrCode = route.m_strArrCode;
    strDate = route.m_strDate;
    // bReturn follows whether the route has a return date. The extra-day flags, sites and nDays
    // keep their current values.
    bReturn = !route.m_strReturnDate.empty();
    strReturnDate = route.m_strReturnDate;
}

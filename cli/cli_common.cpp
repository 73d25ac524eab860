// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_common.h"

#include "platform/bounded_read.h"
#include "platform/gbk.h"
#include "platform/text_ops.h"
#include "records/city_table.h"
#include "shell/search_settings.h"

#include <iostream>

namespace cli {

std::optional<std::string> ArgReader::Value(const std::string& name)
{
    std::optional<std::string> value;
    for (size_t i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            if (i + 1 >= m_args.size())
                throw UsageError(u8"选项 " + name + u8" 缺少取值");
            value = m_args[i + 1];
            m_args.erase(m_args.begin() + static_cast<long>(i), m_args.begin() + static_cast<long>(i) + 2);
        } else if (m_args[i].rfind(name + "=", 0) == 0) {
            value = m_args[i].substr(name.size() + 1);
            m_args.erase(m_args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return value;
}

std::string ArgReader::Required(const std::string& name)
{
    auto value = Value(name);
    // Said by Finish, after any unknown option: "search --bogus" is about
    // --bogus, not about the options it kept from being read.
    if (!value && m_strMissing.empty())
        m_strMissing = name;
    return value.value_or("");
}

bool ArgReader::Flag(const std::string& name)
{
    bool found = false;
    for (size_t i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            found = true;
            m_args.erase(m_args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return found;
}

std::vector<std::string> ArgReader::Positionals()
{
    std::vector<std::string> words;
    for (size_t i = 0; i < m_args.size();) {
        if (m_args[i].size() > 1 && m_args[i][0] == '-' && m_args[i][1] == '-') {
            ++i;
            continue;
        }
        words.push_back(m_args[i]);
        m_args.erase(m_args.begin() + static_cast<long>(i));
    }
    return words;
}

std::optional<std::string> ArgReader::TakeSubcommand()
{
    if (m_args.empty() || m_args.front().rfind("-", 0) == 0)
        return std::nullopt;
    std::string word = m_args.front();
    m_args.erase(m_args.begin());
    return word;
}

void ArgReader::Finish()
{
    if (!m_args.empty())
        throw UsageError(u8"未知的选项或参数 '" + m_args.front() + "'");
    if (!m_strMissing.empty())
        throw UsageError(u8"缺少选项 " + m_strMissing);
}

std::string ToUtf8(const std::string& gbk) { return Utf8FromGbk(gbk); }

std::string ToGbk(const std::string& utf8) { return GbkFromUtf8(utf8); }

// The value of one form field given as an option: a comma would shift every
// field after it.
static std::string FieldOption(const std::string& name, const std::string& value)
{
    if (value.find(',') != std::string::npos)
        throw UsageError(u8"选项 " + name + u8" 不能含有逗号");
    return ToGbk(value);
}

std::optional<std::string> DateOption(ArgReader& args, const std::string& name)
{
    auto value = args.Value(name);
    if (value && !IsCalendarDate(*value))
        throw UsageError(name + u8" 应为 YYYY-MM-DD 格式的日期，而不是 '" + *value + "'");
    return value;
}

void CheckRoutePair(const std::optional<std::string>& dep, const std::optional<std::string>& arr)
{
    if (dep && !arr)
        throw UsageError(u8"--dep-code 需要同时给出 --arr-code：航线由两端的机场确定");
    if (arr && !dep)
        throw UsageError(u8"--arr-code 需要同时给出 --dep-code：航线由两端的机场确定");
}

namespace {

// The city and airport code of one end of the trip: the code as given, or
// found from the city the way the window's city field finds it.
void CityAndCode(ArgReader& args, const std::string& end, std::string* city, std::string* code)
{
    const std::string cityOption = "--" + end + "-city";
    const std::string codeOption = "--" + end + "-code";
    *city = FieldOption(cityOption, args.Required(cityOption));
    // Left out: Finish names it, after any unknown option, which is the likelier fault.
    if (city->empty())
        return;
    if (auto given = args.Value(codeOption)) {
        *code = FieldOption(codeOption, *given);
        return;
    }
    static const CityList cities = [] {
        CityList list;
        BuildCityTable(list);
        return list;
    }();
    const CCityInfo* row = ResolveCity(cities, *city);
    // A closed airport, named as the window once offered it: said so with its day.
    std::string upper = *city;
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const CCityInfo& closed : cities)
        if (row == nullptr && !closed.IsOpen()
            && (closed.m_strCity == *city || closed.m_strCode == upper || txt::Find(closed.m_strAirport, *city) >= 0))
            throw UsageError(cityOption + u8"：" + ToUtf8(closed.m_strAirport) + u8"已于 " + ToUtf8(closed.m_strClosed)
                + u8" 关闭；请选择该城市现在的机场");
    if (row == nullptr)
        throw UsageError(cityOption + u8"：不知道 '" + ToUtf8(*city) + u8"' 的机场；请给出城市表中的城市，或用 "
            + codeOption + u8" 给出机场代码");
    *city = row->m_strCity;
    *code = row->m_strCode;
}

} // namespace

SearchForm TripFromOptions(ArgReader& args, const char* defaultSites, const std::optional<std::string>& given)
{
    SearchForm form;
    CityAndCode(args, "dep", &form.strDepCity, &form.strDepCode);
    CityAndCode(args, "arr", &form.strArrCity, &form.strArrCode);
    auto date = given ? given : DateOption(args, "--date");
    if (date)
        form.strDate = ToGbk(*date);
    else
        args.Required("--date"); // Finish names it, after any unknown option
    if (auto back = DateOption(args, "--return-date")) {
        form.bReturn = true;
        form.strReturnDate = ToGbk(*back);
    }
    // Every site unless some are named, as the window's form starts.
    form.strSites = FieldOption("--sites", args.Value("--sites").value_or(defaultSites));
    return form;
}

size_t Columns(const std::string& utf8)
{
    size_t columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        columns += len >= 3 ? 2 : 1;
        i += len;
    }
    return columns;
}

std::string Pad(const std::string& utf8, size_t width)
{
    size_t w = Columns(utf8);
    return utf8 + std::string(w < width ? width - w : 0, ' ');
}

bool RefuseUnusableSearchSettings()
{
    const auto problem = CheckSearchSettings();
    if (problem)
        std::cerr << "farewise-cli: "
                  << ToUtf8("设置 " + problem->strKey + "=" + ToGbk(problem->strValue) + " 无效："
                         + problem->strExpectedGbk)
                  << "\n";
    return problem.has_value();
}

nlohmann::json OfferJson(const CTicketInfo& o)
{
    nlohmann::json offer = nlohmann::json::object();
    for (const COfferField& field : kOfferFields)
        offer[field.m_szName] = ToUtf8(o.*field.m_pMember);
    return offer;
}

std::string RawField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw UsageError(where + "." + key + u8" 是 " + it->type_name() + u8"，不是文本");
    return it->get<std::string>();
}

std::string TextField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where)
{
    return ToGbk(RawField(object, key, fallback, where));
}

CTicketInfo OfferFromJson(const nlohmann::json& j, const std::string& where)
{
    if (!j.is_object())
        throw UsageError(where + u8" 是 " + j.type_name() + u8"，不是报价对象");
    // A field left out keeps an offer's default: empty, and "0" (no price) for the price.
    const CTicketInfo defaults;
    CTicketInfo o;
    for (const COfferField& field : kOfferFields)
        o.*field.m_pMember = TextField(j, field.m_szName, (defaults.*field.m_pMember).c_str(), where);
    return o;
}

std::string ReadFileOrThrow(const std::string& path)
{
    // Bounded: a device such as /dev/zero never ends, and a folder opens as a
    // stream that reads nothing, which would pass for an empty file.
    std::string bytes;
    if (const Status read = ReadFileBounded(path, kMaxDocumentBytes, &bytes); !read)
        throw UsageError(u8"无法读取文件：" + read.Message());
    return bytes;
}

void PrintJson(const nlohmann::json& value) { std::cout << value.dump() << "\n"; }

} // namespace cli

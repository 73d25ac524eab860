// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_common.h"

#include "platform/gbk.h"
#include "shell/search_settings.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace cli {

std::optional<std::string> ArgReader::Value(const std::string& name)
{
    std::optional<std::string> value;
    for (size_t i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            if (i + 1 >= m_args.size())
                throw UsageError("option " + name + " needs a value");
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
    if (!value)
        throw UsageError("missing option " + name);
    return *value;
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
        throw UsageError("unknown option or argument '" + m_args.front() + "'");
}

std::string ToUtf8(const std::string& gbk) { return Utf8FromGbk(gbk); }

std::string ToGbk(const std::string& utf8) { return GbkFromUtf8(utf8); }

// The value of one form field given as an option: a comma would shift every
// field after it.
static std::string FieldOption(const std::string& name, const std::string& value)
{
    if (value.find(',') != std::string::npos)
        throw UsageError("option " + name + " cannot hold a comma");
    return ToGbk(value);
}

SearchForm TripFromOptions(ArgReader& args)
{
    auto required = [&args](const char* name) { return FieldOption(name, args.Required(name)); };
    SearchForm form;
    form.strDepCity = required("--dep-city");
    form.strArrCity = required("--arr-city");
    form.strDepCode = required("--dep-code");
    form.strArrCode = required("--arr-code");
    form.strDate = required("--date");
    if (auto back = args.Value("--return-date")) {
        form.bReturn = true;
        form.strReturnDate = FieldOption("--return-date", *back);
    }
    form.strSites = FieldOption("--sites", args.Value("--sites").value_or(""));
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
        std::cerr << "farewise-cli: " << DescribeProblem(*problem) << "\n";
    return problem.has_value();
}

nlohmann::json OfferJson(const CTicketInfo& o)
{
    return nlohmann::json {
        { "flightNo", ToUtf8(o.m_strFlightNo) },
        { "planeType", ToUtf8(o.m_strPlaneType) },
        { "company", ToUtf8(o.m_strCompany) },
        { "depTime", ToUtf8(o.m_strDepTime) },
        { "arrTime", ToUtf8(o.m_strArrTime) },
        { "price", ToUtf8(o.m_strPrice) },
        { "depCode", ToUtf8(o.m_strDepCode) },
        { "arrCode", ToUtf8(o.m_strArrCode) },
        { "depPlace", ToUtf8(o.m_strDepPlace) },
        { "arrPlace", ToUtf8(o.m_strArrPlace) },
        { "date", ToUtf8(o.m_strDate) },
        { "agent", ToUtf8(o.m_strAgent) },
        { "remark", ToUtf8(o.m_strRemark) },
    };
}

std::string RawField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw UsageError(where + "." + key + " is " + it->type_name() + ", not a string");
    return it->get<std::string>();
}

std::string TextField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where)
{
    return ToGbk(RawField(object, key, fallback, where));
}

CTicketInfo OfferFromJson(const nlohmann::json& j, const std::string& where)
{
    if (!j.is_object())
        throw UsageError(where + " is " + j.type_name() + ", not an offer object");
    auto field = [&](const char* key, const char* fallback = "") { return TextField(j, key, fallback, where); };
    CTicketInfo o;
    o.m_strFlightNo = field("flightNo");
    o.m_strPlaneType = field("planeType");
    o.m_strCompany = field("company");
    o.m_strDepTime = field("depTime");
    o.m_strArrTime = field("arrTime");
    o.m_strPrice = field("price", "0");
    o.m_strDepCode = field("depCode");
    o.m_strArrCode = field("arrCode");
    o.m_strDepPlace = field("depPlace");
    o.m_strArrPlace = field("arrPlace");
    o.m_strDate = field("date");
    o.m_strAgent = field("agent");
    o.m_strRemark = field("remark");
    return o;
}

std::string ReadFileOrThrow(const std::string& path)
{
    // A folder opens as a stream that reads nothing, which would pass for an empty file.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw UsageError(path + " is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        throw UsageError("cannot read " + path);
    return bytes.str();
}

void PrintJson(const nlohmann::json& value) { std::cout << value.dump() << "\n"; }

} // namespace cli

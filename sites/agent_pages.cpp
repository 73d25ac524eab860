// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent_pages.h"

#include "platform/site_registry.h"
#include "platform/text_ops.h"

namespace {

// The airports the agents of the time named international.
const char* const kInternationalAirports[] = {
    "首都",
    "虹桥",
    "浦东",
    "白云",
    "宝安",
    "双流",
    "咸阳",
    "高崎",
    "萧山",
    "禄口",
    "长乐",
    "美兰",
    "凤凰",
    "天河",
    "江北",
    "黄花",
    "周水子",
    "流亭",
    "桃仙",
    "太平",
    "地窝堡",
    "新郑",
    "滨海",
    "遥墙",
    "龙嘉",
    "吴圩",
    "武宿",
    "两江",
    "昌北",
    "巫家坝",
    "龙洞堡",
    "中川",
    "骆岗",
    "正定",
    "大兴",
    "天府",
};

} // namespace

bool ReadAgentRouteQuery(
    const httplib::Request& req, const char* depKey, const char* arrKey, const char* dateKey, COfferQuery* query)
{
    // Every field is set before anything is checked, so the query holds the request's texts even
    // when false comes back.
    query->m_strDepCode = SiteContext::Param(req, depKey);
    query->m_strArrCode = SiteContext::Param(req, arrKey);
    query->m_strDate = SiteContext::Param(req, dateKey);
    // Clearing the company and setting both flags is what sets this reading apart from
    // ReadRouteQuery, which names an airline and keeps the Shanghai airports apart.
    query->m_strCompany.clear();
    query->m_bMergeShanghai = true;
    query->m_bWholeCity = true;
    long day = 0;
    return IsAirportCode(query->m_strDepCode) && IsAirportCode(query->m_strArrCode)
        && COfferGenerator::ParseDate(query->m_strDate, &day);
}

std::string AgentAirlineName(std::string_view company)
{
    // The airlines with sites go by the short names the result page knows them by.
    if (const SiteInfo* site = FindSite(company); site != nullptr && !site->IsAgent())
        return site->m_szShortName;
    // The smaller airlines go by their name without "航空": 祥鹏, 奥凯, ...
    std::string name(company);
    // If the removal leaves nothing, as for a company given as just 航空, the text as given comes
    // back instead.
    txt::Replace(name, "航空", "");
    return name.empty() ? std::string(company) : name;
}

std::string AgentAirportName(std::string_view airport, std::string_view city)
{
    std::string name(airport);
    // The city goes only as a prefix of a longer name: with city 北京, 北京首都机场 becomes 首都机场, while a
    // name equal to the city stays whole.
    if (!city.empty() && name.size() > city.size() && name.compare(0, city.size(), city) == 0)
        name.erase(0, city.size());
    const int nSuffix = txt::Find(name, "机场");
    if (nSuffix <= 0)
        return name;
    // Only the text before 机场 is compared, and it must match a listed place exactly: 首都机场 gives
    // 首都国际机场, while 首都国际机场 has the place 首都国际 and comes back as it is.
    const std::string place = txt::Left(name, nSuffix);
    for (const char* international : kInternationalAirports)
        if (place == international)
            return place + "国际机场";
    return name;
}

std::string AgentPlaneName(std::string_view code)
{
    // Only three-character codes gain a maker's name, chosen by the first character, so 7378 is
    // returned as it is.
    if (code.size() == 3 && code[0] == '7')
        return "波音" + std::string(code);
    if (code.size() == 3 && code[0] == '3')
        return "空客" + std::string(code);
    if (code == "M90")
        return "MD90";
    return std::string(code);
}

std::string FareWithSeparator(int yuan)
{
    std::string digits = std::to_string(yuan);
    // Commas go in from the right, so earlier positions stay valid: 1234567 gets one at 4 for
    // 1234,567 and then one at 1 for 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

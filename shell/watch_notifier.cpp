// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_notifier.h"

#include "platform/gbk.h"
#include "records/offer_airline.h"

#include <nlohmann/json.hpp>

std::string WatchAlertJsonLine(const CWatchAlert& alert)
{
    nlohmann::ordered_json line;
    line["id"] = alert.m_nId;
    line["date"] = Utf8FromGbk(alert.m_strDate);
    line["depCode"] = Utf8FromGbk(alert.m_strDepCode);
    line["arrCode"] = Utf8FromGbk(alert.m_strArrCode);
    line["price"] = alert.m_nPrice;
    line["previous"] = alert.m_nPrevious ? nlohmann::ordered_json(*alert.m_nPrevious) : nlohmann::ordered_json();
    line["flightNo"] = Utf8FromGbk(alert.m_strFlightNo);
    line["site"] = Utf8FromGbk(alert.m_strSite);
    line["reason"] = WatchAlertReasonName(alert.m_reason);
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void CJsonLineNotifier::Notify(const CWatchAlert& alert) { m_out << WatchAlertJsonLine(alert) << std::endl; }

void CWatchNotifiers::Notify(const CWatchAlert& alert)
{
    for (IWatchNotifier* notifier : m_list)
        notifier->Notify(alert);
}

std::string WatchAlertTitle(const CWatchAlert& alert)
{
    return alert.m_strDepCity + " → " + alert.m_strArrCity + " " + alert.m_strDate;
}

std::string WatchAlertText(const CWatchAlert& alert)
{
    const std::string price = "￥" + std::to_string(alert.m_nPrice);
    std::string head;
    if (alert.m_reason == WatchAlertReason::Below)
        head = "低于您设定的价格：" + price;
    else
        head = "新低价 " + price;
    if (alert.m_nPrevious)
        head += "（此前最低 ￥" + std::to_string(*alert.m_nPrevious) + "）";
    // The flight under its own airline, and the site that sells it where that
    // is another (an agent, or an airline selling a partner's flight).
    std::string flight = alert.m_strFlightNo;
    const COfferAirline airline = AirlineOf(alert.m_strFlightNo, "");
    if (airline.m_pSite != nullptr && airline.m_strName != alert.m_strSite)
        flight += " " + airline.m_strName;
    std::string text = head + "\n" + flight + " · " + alert.m_strSite;
    // Of a range, the day is what the traveller acts on: said in the text as
    // well, where a narrow notification may cut the title.
    if (!alert.m_strFirstDay.empty()) {
        auto day = [](const std::string& date) { return date.size() == 10 ? date.substr(5) : date; };
        text += "\n" + day(alert.m_strDate) + " " + WeekdayOf(alert.m_strDate) + " 出发（关注 "
            + day(alert.m_strFirstDay) + " 至 " + day(alert.m_strLastDay) + "）";
    }
    return text;
}

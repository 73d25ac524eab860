// SPDX-License-Identifier: GPL-3.0-or-later
// The three records that carry a search: the offer, the site request and the
// per-search record. All text is GBK.
#pragma once
#include "platform/site_registry.h"
#include "record_list.h"
#include "route.h"
#include "site_outcome.h"

#include <array>
#include <string>
#include <string_view>

// The price of an offer that has none.
inline constexpr char kNoPrice[] = "0";

// One flight offer as a site parser extracted it. A price of "0" means none:
// such an offer is counted, never shown and never a lowest price.
struct CTicketInfo {
    std::string m_strFlightNo;
    std::string m_strPlaneType;
    std::string m_strCompany;
    std::string m_strDepTime;
    std::string m_strArrTime;
    std::string m_strPrice = "0";
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDepPlace;
    std::string m_strArrPlace;
    std::string m_strDate;
    std::string m_strAgent;
    std::string m_strRemark;

    // Stamps the offer with the leg it was found for: its codes, its cities as
    // the places, its date.
    void SetRoute(const Route& leg);
};

// One text field of an offer and the names it goes by outside the program:
// in JSON records (`search`, `parse`, `render`), CSV headers and the price
// history's offers table. Every writer and reader of whole offers walks this
// table, so a field cannot be forgotten by one of them.
struct COfferField {
    std::string CTicketInfo::*m_pMember;
    const char* m_szName; // JSON and CSV: "flightNo"
    const char* m_szColumn; // the history's offers table: "flight_no"
};

// The thirteen fields, in the order JSON offers are read (which decides the
// field a refused offer names first).
inline constexpr COfferField kOfferFields[] = {
    { &CTicketInfo::m_strFlightNo, "flightNo", "flight_no" },
    { &CTicketInfo::m_strPlaneType, "planeType", "plane_type" },
    { &CTicketInfo::m_strCompany, "company", "company" },
    { &CTicketInfo::m_strDepTime, "depTime", "dep_time" },
    { &CTicketInfo::m_strArrTime, "arrTime", "arr_time" },
    { &CTicketInfo::m_strPrice, "price", "price" },
    { &CTicketInfo::m_strDepCode, "depCode", "dep_code" },
    { &CTicketInfo::m_strArrCode, "arrCode", "arr_code" },
    { &CTicketInfo::m_strDepPlace, "depPlace", "dep_place" },
    { &CTicketInfo::m_strArrPlace, "arrPlace", "arr_place" },
    { &CTicketInfo::m_strDate, "date", "date" },
    { &CTicketInfo::m_strAgent, "agent", "agent" },
    { &CTicketInfo::m_strRemark, "remark", "remark" },
};

// The field of a JSON or CSV name, or null.
const COfferField* FindOfferField(std::string_view name);

// One site request of a search plan.
struct CUrlInfo {
    std::string m_strUrl;
    std::string m_strSite;
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strPostData;
    std::string m_strHeaders;
    std::string m_strDate;
    std::string m_strDepCode;
    std::string m_strArrCode;
    int m_nPages = 1;
    int m_nRetries = 2;
    // A request for a city's second airport (浦东, 大兴, 天府), of its own.
    bool m_bPudongRepeat = false;

    // The leg the request asks for (no return date: a request is one way).
    Route GetRoute() const { return { m_strDepCity, m_strArrCity, m_strDepCode, m_strArrCode, m_strDate, "" }; }
    void SetRoute(const Route& leg);
};

// The site keys in the order of the per-search record's site table.
const std::array<std::string, kSiteCount>& SiteTableOrder();

// One search: parameters, plan, offers, per-site counts, lowest prices.
class CFarewiseInfo {
public:
    CFarewiseInfo(std::string depCity, std::string arrCity, std::string depCode, std::string arrCode, std::string date,
        std::string sites);
    // A search of one leg (a return date is searched as a record of its own).
    CFarewiseInfo(const Route& leg, std::string sites);
    ~CFarewiseInfo();
    CFarewiseInfo(const CFarewiseInfo&) = default;
    CFarewiseInfo& operator=(const CFarewiseInfo&) = default;

    // "site,count;" for each of the sixteen sites, in site-table order.
    std::string FormatSiteStatus() const;
    // n != 0: -1 becomes n, otherwise grows by n. n == 0: -1 becomes 0, otherwise unchanged.
    // A name that is not a site key changes nothing.
    void CountSiteOffers(std::string site, int n);
    // The count of a site key, or -1 for a name that is not one.
    int SiteCount(const std::string& site) const;
    // One more offer of `site` dropped by the shared append step for a price
    // that is not a price or a shape that is no offer's; a name that is not a
    // site key changes nothing.
    void CountUnreadableOffer(const std::string& site);
    // The offers of a site key dropped that way, 0 for a name that is not one.
    int SiteUnreadable(const std::string& site) const;
    // The outcome of a site key; null for a name that is not one.
    CSiteOutcome* SiteOutcome(const std::string& site);
    const CSiteOutcome* SiteOutcome(const std::string& site) const;
    // The leg searched (no return date).
    Route GetRoute() const { return { m_strDepCity, m_strArrCity, m_strDepCode, m_strArrCode, m_strDate, "" }; }

    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate;
    std::string m_strSites;
    std::string m_strFullPrice = "0";
    std::string m_strResultFile;
    std::string m_strAgentFile;
    std::array<std::string, kSiteCount> m_strSiteName;
    std::array<int, kSiteCount> m_nSiteCount;
    // Per site, in site-table order: offers the shared append step dropped.
    std::array<int, kSiteCount> m_nSiteUnreadable {};
    // How each site of the plan ended, in site-table order.
    std::array<CSiteOutcome, kSiteCount> m_siteOutcome;
    CRecordList<CTicketInfo> m_listTickets;
    CRecordList<CUrlInfo> m_listUrls;
    int m_nRequests = 0;
    std::string m_strMinPrice = "0";
    std::string m_strAgentMinPrice = "0";
};

// The shared append step of every parser: appends a copy of the offer with
// control characters removed from its text and its price in plain digits, and
// counts it under its company (an agent offer under its agent). An offer with
// the price "0" (no price) is appended as it is. Any other offer is dropped and
// counted as unreadable unless its price is a sound price (price_rule.h) and
// its flight number and times could be what they say (offer_shape.h); a field
// the site left empty stays empty.
void AppendOffer(CFarewiseInfo& search, const CTicketInfo& offer);

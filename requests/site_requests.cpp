// SPDX-License-Identifier: GPL-3.0-or-later
// The request of each site, as the registry's request column names it.
#include "site_requests.h"

#include "platform/settings.h"
#include "search_plan.h"
#include "url_encode.h"

namespace {

std::string Http(const std::string& host, const std::string& pathAndQuery) { return "http://" + host + pathAndQuery; }

// Only the exact code "PVG" changes; "SHA" and every other code pass through. Builders using this
// ask both Shanghai airports as "SHA".
std::string PudongAsHongqiao(const std::string& code) { return code == "PVG" ? "SHA" : code; }

// Each end is checked on its own and changed only when it is exactly "上海", so a name already
// naming an airport is left alone. The record's city names are what its offers carry, and some
// bodies below read them after this call.
void RenameShanghai(CUrlInfo& r, const char* to)
{
    if (r.m_strDepCity == "上海")
        r.m_strDepCity = to;
    if (r.m_strArrCity == "上海")
        r.m_strArrCity = to;
}

// Only "PEK" becomes "BJS" at either end; any other code, including a second Beijing airport's, is
// sent unchanged.
void BeijingAsCityCode(CUrlInfo& r)
{
    if (r.m_strDepCode == "PEK")
        r.m_strDepCode = "BJS";
    if (r.m_strArrCode == "PEK")
        r.m_strArrCode = "BJS";
}

// Shared by the form-posting builders; joined to other header lines with "\r\n", and no builder
// ends the header block with one.
const char kFormContentType[] = "Content-Type: application/x-www-form-urlencoded";

} // namespace

// The rename only touches the record's city names; the body and the address carry codes alone,
// with index=1.
void BuildSharedPlatformRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host, "/flight/flightresult.action");
    r.m_strPostData
        = "orgCity=" + r.m_strDepCode + "&dstCity=" + r.m_strArrCode + "&flightDate=" + r.m_strDate + "&index=1";
    // The "?" ends the path given to Http, so the referer's query is appended after it. This
    // Content-Type names a charset, unlike kFormContentType.
    r.m_strHeaders = "Referer: " + Http(host, "/flight/searchflight.action?")
        + "tripType=ONEWAY&orgCity=" + r.m_strDepCode + "&dstCity=" + r.m_strArrCode + "&flightDate=" + r.m_strDate
        + "&returnDate=" + "\r\nContent-Type: application/x-www-form-urlencoded; charset=UTF-8" + "\r\nHost: " + host
        + "\r\nx-requested-with: XMLHttpRequest";
}

void BuildSpringRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    // A PVG search is asked here as SHA. This builder sets only the address, no body or headers,
    // and every fixed parameter is sent as it stands.
    std::string dep = PudongAsHongqiao(r.m_strDepCode), arr = PudongAsHongqiao(r.m_strArrCode);
    r.m_strUrl = Http(host,
        "/airlinenew/tickets/airline/index.asp?IF_RETURN=N&FLY_CITY=" + dep + "&ARRIVE_CITY=" + arr
            + "&FLY_TIME=" + r.m_strDate + "&RETURN_TIME=&txtStart=" + r.m_strDate
            + "&txtEnd=2010-1-1&txtDays=&txtDateType=4&txtTripDays=5&txtAheadDays=3");
}

void BuildShanghaiRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    // Same mapping as BuildSpringRequest; the whole search travels in the query string.
    std::string dep = PudongAsHongqiao(r.m_strDepCode), arr = PudongAsHongqiao(r.m_strArrCode);
    r.m_strUrl = Http(host,
        "/PublicInfo/CSingleQueryNolog.aspx?DepCode=" + dep + "&DesCode=" + arr + "&DepDate=" + r.m_strDate
            + "&DirectFlight=1&ETicket=0&SortWay=T&PassengerNum=1&PassengerCHDNum=0&FlightCompany=FM");
}

void BuildJuneyaoRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host,
        "/hoair/queryAv.screen?travelType=0&departure=" + r.m_strDepCode + "&arrival=" + r.m_strArrCode
            + "&takeoffDate=" + r.m_strDate + "&p_starttime=&returnDate=&p_backtime=");
}

void BuildSouthernRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    // Drops every '-', so a date written as YYYY-MM-DD is sent as YYYYMMDD in the path.
    std::string compactDate;
    for (char c : r.m_strDate)
        if (c != '-')
            compactDate.push_back(c);
    r.m_strUrl
        = Http(host, "/B2C/detail-1-S-0-1-" + r.m_strDepCode + "-" + r.m_strArrCode + "-" + compactDate + ".dat");
    // A single space: the parser sends this request, the worker browser does not.
    r.m_strPostData = " ";
    r.m_strHeaders = "Referer: " + Http(host, "/B2C/modules/order/simple/showflights.jsp") + "\r\n" + kFormContentType;
}

void BuildEasternRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    // The search date fills both takeoffDate1 and takeoffDate2.
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host,
        "/ceair/search.do?iifInternFlag=0&tripType=0&orgCity1=" + r.m_strDepCode + "&takeoffDate1=" + r.m_strDate
            + "&dstCity1=" + r.m_strArrCode + "&takeoffDate2=" + r.m_strDate);
}

void BuildShandongRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host, "/scet/queryAv.do");
    // City names are read after the rename and percent-encoded as GBK bytes, so a Shanghai end
    // sends the encoded "上海虹桥". The fixed fields are already percent-encoded and are therefore not
    // passed through UrlEncode.
    r.m_strPostData = "countrytype=0&travelType=0&cityNameOrg=" + UrlEncode(r.m_strDepCity)
        + "&cityCodeOrg=" + r.m_strDepCode + "&cityNameDes=" + UrlEncode(r.m_strArrCity)
        + "&cityCodeDes=" + r.m_strArrCode + "&takeoffDate=" + r.m_strDate
        + "&b2cdate1=%3CIMG+style%3D%22CURSOR%3A+pointer%22+align%3Dmiddle+src%3D%22images%2Fjpyd_07.jpg%22%3E"
          "&returnDate=2009-04-05&b2cdate34=%3CIMG+style%3D%22CURSOR%3A+pointer%22+align%3Dmidd%20le+src%3D%22images%"
          "2Fjpyd_07.jpg%22%3E"
          "&nextday=&step=0&usefor=1&x=85&y=17";
    r.m_strHeaders = kFormContentType;
}

void BuildAirChinaRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    // One-way search whose returnDate repeats the takeoff date.
    r.m_strUrl = Http(host,
        "/cab2c/FlightSearch_n.do?tripType=oneway&orgCity=" + r.m_strDepCode + "&dstCity=" + r.m_strArrCode
            + "&takeoffDate=" + r.m_strDate + "&returnDate=" + r.m_strDate
            + "&takeoffTime=07%3A00&returnTime=07%3A00&cabinClass=special&travelers=1"
              "&isContractSale=N&orgID=CAB2C&step=1&airkind=oneway&adultTravelers=1&childTravelers=0");
}

void BuildSichuanRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    // The opposite of PudongAsHongqiao: SHA is asked as PVG. The codes must change before the body
    // is built, because the body names each code twice (orgCity1/desCity1 and orgCity2/desCity2).
    if (r.m_strDepCode == "SHA")
        r.m_strDepCode = "PVG";
    if (r.m_strArrCode == "SHA")
        r.m_strArrCode = "PVG";
    RenameShanghai(r, "上海浦东");
    r.m_strUrl = Http(host, "/ScalB2CWeb/ETicket/AirlineList.aspx");
    // The view state is percent-encoded once and reused by every call; the rest of the form is
    // fixed, already-encoded text.
    r.m_strPostData = "__EVENTTARGET=&__EVENTARGUMENT=&__VIEWSTATE=" + SichuanViewStateEncoded()
        + "&etno=&psgName=&NavigateUserLogin1%24txtUserName=&NavigateUserLogin1%24UserType=0"
          "&NavigateUserLogin1%24txtUserPassword=&NavigateUserLogin1%24txtValidate=&airlineNum=1&triptype=0&path=0"
          "&orgCity2="
        + r.m_strDepCode + "&desCity2=" + r.m_strArrCode + "&type1=0&orgCity1=" + r.m_strDepCode
        + "&desCity1=" + r.m_strArrCode + "&goDate1=" + r.m_strDate + "&goDate2=";
    r.m_strHeaders = "Referer: " + Http(host, "/ScalB2CWeb/") + "\r\n" + kFormContentType;
}

void BuildShenzhenRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host, "/common/flightSearch.do");
    // Each code is followed by the encoded ";S-" or ";B-" plus the city name. With "SHA" and
    // "上海虹桥" this gives "SHA%3BS-" and then eight %XX groups: ';' is in kUnsafe, '-' is copied,
    // and every GBK byte is escaped.
    r.m_strPostData = "flightConditionEntity.hcType=DC&flightConditionEntity.orgCity1=" + r.m_strDepCode
        + UrlEncode(";S-" + r.m_strDepCity) + "&flightConditionEntity.orgDate1=" + r.m_strDate
        + "&flightConditionEntity.dstCity0=" + r.m_strArrCode + UrlEncode(";B-" + r.m_strArrCity)
        + "&flightConditionEntity.orgDate2=&originalPage=index&allVar=&hBType=airline_type_1"
          "&operate=goLoadingPage&platID=plat_1&isChangedDay=0";
    r.m_strHeaders = "Referer: " + Http(host, "/") + "\r\n" + kFormContentType;
}

void BuildXiamenRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    r.m_strUrl = Http(host, "/xiamenair/SearchFlights.do");
    r.m_strPostData = "tripType=ONEWAY&orgCity=" + r.m_strDepCode + "&takeoffDate=" + r.m_strDate
        + "&dstCity=" + r.m_strArrCode + "&returnDate=" + r.m_strDate + "&queryType=limit";
    // The referer's host comes from the "xiamen.home_host" setting, not from `host`.
    r.m_strHeaders = "Referer: " + Http(Setting("xiamen.home_host"), "/") + "\r\n" + kFormContentType;
}

void BuildHainanRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    RenameShanghai(r, "上海虹桥");
    // returnDate is sent as the literal text "yyyy-mm-dd".
    r.m_strUrl = Http(host,
        "/huet/b2c_av.do?queryModel=mixquery&dstCity=" + r.m_strArrCode
            + "&returnDate=yyyy-mm-dd&useFor=1&agreementId=WO&selectRadio=on&changeStep=0"
              "&tripType=ONEWAY&nextDay=&orgID=HUAIRNEW&takeoffDate="
            + r.m_strDate + "&orgCity=" + r.m_strDepCode + "&preOrNext=0");
}

void BuildCtripRequest(CUrlInfo& r, const CFarewiseInfo& search, const std::string& host)
{
    // The only builder that reads `search`: the city names in the address are the search's own,
    // not r's, and no Shanghai rename happens.
    BeijingAsCityCode(r);
    r.m_strUrl = Http(host,
        "/Domestic/ShowFareFirst.aspx?flightway=Single&homecity_name=" + UrlEncode(search.m_strDepCity) + "&homecity="
            + r.m_strDepCode + "&DDatePeriod1=" + r.m_strDate + "&destcity1_name=" + UrlEncode(search.m_strArrCity)
            + "&destcity1=" + r.m_strArrCode + "&ADatePeriod1=&quantity=1&ticketagency_list=&childtype=ADU");
}

void BuildElongRequest(CUrlInfo& r, const CFarewiseInfo&, const std::string& host)
{
    // Codes go through BeijingAsCityCode; every other parameter is a fixed value.
    BeijingAsCityCode(r);
    r.m_strUrl = Http(host,
        "/flights/TSearch.aspx?g=result&FLY_TYPE=0&FCY=1&DEPART_CITY=" + r.m_strDepCode + "&DEST_CITY=" + r.m_strArrCode
            + "&FLY_DATE=" + r.m_strDate + "&FLY_TIME=&DELEVER_CITY=580&isIssueCity=1&isnative=1");
}

// SPDX-License-Identifier: GPL-3.0-or-later
// 天津航空, 金鹿航空 and 西部航空 sell through one booking platform whose
// flight search answers a form POST with JSON text. The text is cut by plain
// substring searches, never parsed as JSON: the keys below are all this
// parser depends on, and a reply cut short still gives the flights it holds
// whole.
// One offer per flight, at the lowest adult fare found for it.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "requests/search_plan.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

struct PlatformAirline {
    const char* m_szSite;
    const char* m_szFlightPrefix; // the platform gives the number without the airline
};

const PlatformAirline kAirlines[] = {
    { "天津航空", "GS" },
    { "金鹿航空", "JD" },
    { "西部航空", "PN" },
};

constexpr std::string_view kFlightStart = "{\"adultCount\":";
constexpr std::string_view kFlightEnd = "\"tripType\":";
constexpr std::string_view kOfferStart = "\"finalProductOffer\":{\"adultFare\":";
constexpr std::string_view kOfferEnd = "\"total\":";
constexpr std::string_view kFareKey = "\"farePrice\":";
constexpr std::string_view kFareEnd = ".0,";
constexpr std::string_view kSectionKey = "\"code\":";
constexpr std::string_view kSectionMarker = "\"recommended\":false";
constexpr std::string_view kDepartureKey = "\"departureTime\":\"";
constexpr std::string_view kArrivalKey = "\"arriveTime\":\"";
constexpr std::string_view kTimeEnd = ":00\"";
constexpr std::string_view kAircraftKey = "\"aircraftStyle\":\"";
constexpr std::string_view kFlightNoKey = "\"flightNo\":\"";
constexpr std::string_view kValueEnd = "\"";
// Times read "YYYY-MM-DD HH:MM:00": the date and the blank come before the hour.
constexpr int kDatePartLength = 11;

int Len(std::string_view s) { return static_cast<int>(s.size()); }

const PlatformAirline* AirlineOf(const std::string& site)
{
    for (const PlatformAirline& airline : kAirlines)
        if (site == airline.m_szSite)
            return &airline;
    return nullptr;
}

// The value that starts `skip` bytes after `key` and runs up to `end`; "" when
// the key is missing or the value is empty. A missing key must not be read as
// found at -1: that would take a window of the text before the next key.
std::string ValueAfter(std::string_view text, std::string_view key, int skip, std::string_view end)
{
    int k = txt::Find(text, key, 0);
    if (k == -1)
        return {};
    int s = k + Len(key) + skip;
    int z = txt::Find(text, end, s);
    return z - s > 0 ? txt::Mid(text, s, z - s) : std::string();
}

// Cuts `text` at every `start` up to the next `end` after it. A piece whose
// end never comes is empty, and ends the cutting.
template <typename Visit>
void ForEachPiece(std::string_view text, std::string_view start, std::string_view end, Visit visit)
{
    int p = 0;
    for (int a = txt::Find(text, start, p); a != -1; a = txt::Find(text, start, p)) {
        int e = txt::Find(text, end, a);
        visit(txt::Mid(text, a, e - a));
        p = e;
    }
}

// Lowers `fare` (text, "0" for none yet) to the cheapest fare offer of `text`
// (IsCheaperClass). Among equal values the earlier text stays.
void LowerToCheapestOffer(std::string_view text, std::string& fare)
{
    ForEachPiece(text, kOfferStart, kOfferEnd, [&fare](const std::string& offer) {
        std::string value = ValueAfter(offer, kFareKey, 0, kFareEnd);
        if (value.empty())
            return;
        if (fare == "0" || IsCheaperClass(value, fare))
            fare = value;
    });
}

// A fare offer that lacks its own offer end is cut together with the next
// one, whose fare is then lost to the whole-flight search; the fare sections
// flagged as not recommended are searched again on their own to find it.
std::string LowestFare(const std::string& flight)
{
    std::string fare = "0";
    LowerToCheapestOffer(flight, fare);
    for (int m = txt::Find(flight, kSectionKey, 0); m != -1;) {
        int next = txt::Find(flight, kSectionKey, m + 1);
        std::string section = next == -1 ? txt::Mid(flight, m) : txt::Mid(flight, m, next - m);
        m = next;
        if (txt::Find(section, kSectionMarker, 0) != -1)
            LowerToCheapestOffer(section, fare);
    }
    return fare;
}

void ReadFlight(CTicketInfo& offer, const std::string& flight, const PlatformAirline& airline)
{
    offer.m_strPrice = LowestFare(flight);
    offer.m_strDepTime = ValueAfter(flight, kDepartureKey, kDatePartLength, kTimeEnd);
    offer.m_strArrTime = ValueAfter(flight, kArrivalKey, kDatePartLength, kTimeEnd);
    offer.m_strPlaneType = ValueAfter(flight, kAircraftKey, 0, kValueEnd);
    std::string number = ValueAfter(flight, kFlightNoKey, 0, kValueEnd);
    if (!number.empty())
        offer.m_strFlightNo = airline.m_szFlightPrefix + number;
}

} // namespace

void ParseTianjinDeerWest(CParserWorker& worker)
{
    const std::string site = worker.m_request.m_strSite;
    RunParser(worker, site, [&worker, &site] {
        const PlatformAirline* airline = AirlineOf(site);
        if (!airline)
            return;
        const CUrlInfo& request = worker.m_request;
        const std::string host = Setting(SiteHostSettingKey(site));
        const std::string reply = worker.FetchReply(
            host, DirectFetchPath(request.m_strUrl, host), request.m_strHeaders, request.m_strPostData, false);
        NoteReplySigns(worker, reply, { "\"message\":\"没有符合条件的航班\"" });
        if (reply.empty())
            return;

        std::vector<std::string> flights;
        ForEachPiece(reply, kFlightStart, kFlightEnd, [&flights](std::string flight) {
            if (!flight.empty())
                flights.push_back(std::move(flight));
        });
        for (const std::string& flight : flights) {
            CTicketInfo offer = NewStampedOffer(worker);
            ReadFlight(offer, flight, *airline);
            AppendIfComplete(worker, offer);
        }
    });
}

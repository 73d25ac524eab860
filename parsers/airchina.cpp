// SPDX-License-Identifier: GPL-3.0-or-later
// 中国国航: the flights are a flat run of DIVs inside "priceDIVs1" containers
// (flight number, two times, aircraft, price) with no element per flight, so
// one pending offer collects the DIVs until it is complete, across DIVs and
// across containers.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/text_ops.h"
#include "platform/variant.h"

#include <optional>

namespace {

const char kSite[] = "中国国航";

// Stores a time in the first empty one of departure and arrival; a third time
// is not used. "8:30" is written "08:30". True when a time was stored.
bool StoreTime(CTicketInfo& offer, const std::string& text)
{
    std::string* target = nullptr;
    if (offer.m_strDepTime.empty())
        target = &offer.m_strDepTime;
    else if (offer.m_strArrTime.empty())
        target = &offer.m_strArrTime;
    if (!target)
        return false;
    *target = text;
    if (target->size() == 4)
        txt::Insert(*target, 0, "0");
    return true;
}

class CPendingOffer {
public:
    explicit CPendingOffer(CParserWorker& worker)
        : m_worker(worker)
    {
    }

    // Fills the pending offer from one DIV; false when the acceptance test is
    // to be left out after this DIV.
    bool Fill(const HtmlElement& div)
    {
        if (!m_offer) {
            m_offer = NewStampedOffer(m_worker);
            m_offer->m_strCompany = kSite;
        }
        const std::string cls = VariantToText(div.GetAttribute("classname"));
        if (cls == "flightnumber") {
            m_offer->m_strFlightNo = div.OuterText();
        } else if (cls == "avtimediv") {
            // The arrival time is seldom the last DIV of a flight, so the
            // test waits for the next DIV.
            if (StoreTime(*m_offer, div.OuterText()))
                return false;
        } else if (cls == "flighttype") {
            m_offer->m_strPlaneType = div.OuterText();
        } else if (cls == "priceWrap") {
            m_offer->m_strPrice = div.OuterText();
            txt::Replace(m_offer->m_strPrice, "￥", "");
        }
        return true;
    }

    void AcceptIfComplete()
    {
        if (m_offer && AppendIfComplete(m_worker, *m_offer))
            m_offer.reset();
    }

private:
    CParserWorker& m_worker;
    std::optional<CTicketInfo> m_offer;
};

} // namespace

void ParseAirChina(CParserWorker& worker)
{
    RunParser(worker, kSite, [&worker] {
        auto document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "没有找到符合条件的航班，请更改查询条件" });
        CPendingOffer pending(worker);
        for (HtmlElement container : document->GetElementsByTagName("DIV")) {
            if (!container || VariantToText(container.GetAttribute("id")) != "priceDIVs1")
                continue;
            for (HtmlElement div : container.GetElementsByTagName("DIV")) {
                if (div && !pending.Fill(div))
                    continue;
                pending.AcceptIfComplete();
            }
        }
        // A flight whose arrival time is the page's last DIV would otherwise
        // never be tested and its offer lost.
        pending.AcceptIfComplete();
    });
}

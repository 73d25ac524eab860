// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_bridge.h"

#include "qt_text.h"
#include "shell/price_view.h"

void CPageBridge::click(
    const QString& id, const QString& ticketInput, const QString& staticInput, const QString& retryInput)
{
    // Only a relay: the receiver of clicked acts on the values as the page passed them.
    emit clicked(id, ticketInput, staticInput, retryInput);
}

void CPageBridge::focusChanged(const QString& id) { emit focusMoved(id); }

namespace {

// A page argument as GBK text; dates and codes only ever reach SQL as bound values.
std::string PageText(const QString& text) { return GbkFromQString(text.left(64)); }

} // namespace

QString CPageBridge::priceCalendar(
    const QString& depCode, const QString& arrCode, const QString& from, const QString& to)
{
    // With no history source, or when it gives null, PriceCalendarJson gets a null history.
    CSearchHistory* history = m_fnHistory ? m_fnHistory() : nullptr;
    // Without a history clock, "now" is 0.
    const int64_t now = m_pHistoryClock ? m_pHistoryClock->Now() : 0;
    // Each page argument is cut to 64 characters and converted to GBK before it reaches the price
    // view.
    return QString::fromStdString(PriceCalendarJson(history ? history->History() : nullptr, PageText(depCode),
        PageText(arrCode), PageText(from), PageText(to), now));
}

QString CPageBridge::priceGraph(const QString& depCode, const QString& arrCode, const QString& date)
{
    // The graph takes no clock, unlike the calendar.
    CSearchHistory* history = m_fnHistory ? m_fnHistory() : nullptr;
    return QString::fromStdString(
        PriceGraphJson(history ? history->History() : nullptr, PageText(depCode), PageText(arrCode), PageText(date)));
}

void CPageBridge::exportOffers(const QString& resultFile, const QString& shown)
{
    // The export itself is done by whoever receives exportRequested.
    emit exportRequested(resultFile, shown);
}

void CPageBridge::setFolded(bool folded) { emit foldChanged(folded); }

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "shell/search_history.h"
#include "shell/shell_interfaces.h"

#include <QObject>
#include <QString>

#include <functional>

// What the page's script may reach: its clicks, where its focus is, the
// price history it draws and the export of a tab's offers.
class CPageBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CPageBridge)
public:
    using QObject::QObject;
    // The page's values are read when the click happens, after the page's own
    // handlers have filled them.
    Q_INVOKABLE void click(
        const QString& id, const QString& ticketInput, const QString& staticInput, const QString& retryInput);
    Q_INVOKABLE void focusChanged(const QString& id);
    // JSON for the calendar strip and the price graph (see shell/price_view.h).
    Q_INVOKABLE QString priceCalendar(
        const QString& depCode, const QString& arrCode, const QString& from, const QString& to);
    Q_INVOKABLE QString priceGraph(const QString& depCode, const QString& arrCode, const QString& date);
    // The offers of the tab whose airline page is `resultFile`, to a file the
    // user chooses; `shown` says what the open page's filters show (see ExportOffers).
    Q_INVOKABLE void exportOffers(const QString& resultFile, const QString& shown);
    // The traveller folded the form away after a search (or opened it again).
    Q_INVOKABLE void setFolded(bool folded);

    // Where the history is read from (none: the page gets empty lists).
    std::function<CSearchHistory*()> m_fnHistory;
    const IClock* m_pHistoryClock = nullptr;

signals:
    void clicked(const QString& id, const QString& ticketInput, const QString& staticInput, const QString& retryInput);
    void focusMoved(const QString& id);
    void exportRequested(const QString& resultFile, const QString& shown);
    void foldChanged(bool folded);
};

// SPDX-License-Identifier: GPL-3.0-or-later
// The window's memory of the traveller (shell/search_memory.h) between its
// page and its file: the page offers the form of each search it starts, the
// window keeps it once the search passed its checks, and a new page gets the
// last form and the recent routes back.
#pragma once
#include "shell/search_memory.h"

#include <QObject>
#include <QString>

#include <optional>

class IClock;
class QWebChannel;
class QWebEnginePage;

class CFormMemory final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFormMemory)
public:
    // Reads the file now; what cannot be read is said in the log, never to the traveller.
    CFormMemory(const IClock* clock, QObject* parent = nullptr);

    // $XDG_STATE_HOME/farewise/search_form.json.
    static QString FilePath();

    // Registers the memory on the page's channel and adds the script that
    // links it to the page's form.
    void Install(QWebChannel* channel, QWebEnginePage* page);
    // What the page's farewiseRestoreForm() is given (UTF-8 JSON).
    QString PageJson() const;

    // The page's form of a search about to be asked for (its JSON).
    Q_INVOKABLE void offer(const QString& formJson);
    // The traveller starred a route or took its star away.
    Q_INVOKABLE void star(const QString& routeJson, bool starred);
    // The search of the last offered form passed its checks: it is remembered.
    void OnSearchAccepted();
    // A search click has been handled; a form it refused is forgotten.
    void DropOffer() { m_offered.reset(); }

    const CSearchMemory& Memory() const { return m_memory; }

signals:
    // The routes to offer changed (UTF-8 JSON, starred first).
    void routesChanged(const QString& json);

private:
    void Save();

    const IClock* m_pClock;
    CSearchMemory m_memory;
    std::optional<RememberedForm> m_offered;
};

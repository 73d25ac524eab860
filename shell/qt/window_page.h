// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QUrl>
#include <QWebEnginePage>

// The window's own page: the only page with the bridge to the program.
class CWindowPage final : public QWebEnginePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWindowPage)
public:
    explicit CWindowPage(QObject* parent);

    // A web address the window itself never shows: booking links and any
    // window a result page opens go to the user's browser.
    static bool IsWebAddress(const QUrl& url);

signals:
    // Queued by the window: a message box may follow, never inside the engine's call.
    void webLinkRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A result page's target="_blank" link or window.open: a page that only
    // catches the address it is sent to.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& source) override;
};

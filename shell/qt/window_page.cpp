// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_page.h"

#include "window_log.h"

#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// The page behind a new window a result page asked for. It never shows: the
// first web address it is sent to goes to the user's browser, and it ends.
// A window opened blank and pointed somewhere by script is waited for a while.
class CNewWindowCatcher final : public QWebEnginePage {
public:
    CNewWindowCatcher(QWebEngineProfile* profile, CWindowPage* opener)
        : QWebEnginePage(profile, opener)
        , m_pOpener(opener)
    {
        connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { Catch(url); });
        QTimer::singleShot(kWaitMs, this, [this] { deleteLater(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (CWindowPage::IsWebAddress(url)) {
            Catch(url);
            return false;
        }
        // Only the blank start of a scripted window may load here.
        return isMainFrame && url.scheme() == QLatin1String("about");
    }

private:
    static constexpr int kWaitMs = 30000;
    void Catch(const QUrl& url)
    {
        if (m_bCaught || !CWindowPage::IsWebAddress(url))
            return;
        m_bCaught = true;
        emit m_pOpener->webLinkRequested(url);
        deleteLater();
    }

    CWindowPage* m_pOpener;
    bool m_bCaught = false;
};

} // namespace

CWindowPage::CWindowPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // The page and its result frames are local files of the program.
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
}

bool CWindowPage::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool CWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Booking links of the result pages open in the user's browser; the window
    // itself only ever shows the program's own files.
    if (type == NavigationTypeLinkClicked && IsWebAddress(url)) {
        emit webLinkRequested(url);
        return false;
    }
    const QString scheme = url.scheme();
    if (isMainFrame && scheme != QLatin1String("file") && scheme != QLatin1String("data")
        && scheme != QLatin1String("about"))
        return false;
    return true;
}

QWebEnginePage* CWindowPage::createWindow(WebWindowType) { return new CNewWindowCatcher(profile(), this); }

void CWindowPage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString& message, int line, const QString& source)
{
    qCDebug(lcWindow) << "page:" << source << line << message;
}

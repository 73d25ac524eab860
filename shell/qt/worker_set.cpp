// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker_set.h"

#include "worker_browser.h"

#include <QDateTime>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// Cookies count as the same by name, domain and path alone, so a cookie reported again with a new
// value or expiry replaces the old entry rather than adding one.
bool SameCookie(const QNetworkCookie& a, const QNetworkCookie& b)
{
    return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
}

// A leading dot matches the bare host and any host under it: ".example.com" matches "example.com"
// and "a.example.com"; without the dot only the exact host matches.
bool DomainMatches(const QString& domain, const QString& host)
{
    if (domain.startsWith(QLatin1Char('.')))
        return host == domain.mid(1) || host.endsWith(domain);
    return host == domain;
}

} // namespace

CWorkerSet::CWorkerSet(QObject* profileOwner, const IClock* clock, int count)
    : m_runner(&m_context, count)
{
    QWebEngineProfile* profile = WorkerProfile(profileOwner);
    QWebEngineCookieStore* store = profile->cookieStore();
    // Forgetting first keeps one entry per name, domain and path. Both connections use m_context,
    // so they stop once the set is gone.
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &m_context, [this](const QNetworkCookie& cookie) {
        Forget(cookie);
        m_cookies.push_back(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &m_context,
        [this](const QNetworkCookie& cookie) { Forget(cookie); });
    // Builds a Cookie header value for the given host, e.g. "a=1; b=2", from the cookies the
    // profile has reported so far. All workers share this one source.
    auto cookies = [this](const std::string& host) {
        QStringList pairs;
        const QString name = QString::fromStdString(host);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QNetworkCookie& c : m_cookies) {
            // The downloads are plain HTTP: a cookie meant for secure connections stays in the browser.
            const bool expired = c.expirationDate().isValid() && c.expirationDate() < now;
            if (DomainMatches(c.domain(), name) && !c.isSecure() && !expired)
                pairs << QString::fromUtf8(c.name() + '=' + c.value());
        }
        return pairs.join(QStringLiteral("; ")).toStdString();
    };
    // Browser and worker share an index in their vectors, which is how PageOf finds a worker's
    // page.
    for (int i = 0; i < count; ++i) {
        m_browsers.push_back(std::make_unique<CWorkerBrowser>(profile));
        m_workers.push_back(std::make_unique<SearchWorker>(m_browsers.back().get(), clock));
        m_browsers.back()->SetWorker(m_workers.back().get());
        m_browsers.back()->SetProbeRunner(&m_runner);
        m_workers.back()->SetBackgroundRunner(&m_runner);
        m_workers.back()->SetCookieSource(cookies);
        m_workerPointers.push_back(m_workers.back().get());
    }
}

CWorkerSet::~CWorkerSet()
{
    // Workers go before the browsers they drive.
    m_workers.clear();
    m_browsers.clear();
}

void CWorkerSet::Forget(const QNetworkCookie& cookie)
{
    m_cookies.erase(std::remove_if(m_cookies.begin(), m_cookies.end(),
                        [&](const QNetworkCookie& c) { return SameCookie(c, cookie); }),
        m_cookies.end());
}

QWebEnginePage* CWorkerSet::PageOf(const SearchWorker* worker) const
{
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (m_workers[i].get() == worker)
            return m_browsers[i]->Page();
    return nullptr;
}

// With no worker set, late loads and probe verdicts are dropped; the wait then lets running
// downloads finish.
void CWorkerSet::Detach()
{
    for (auto& b : m_browsers)
        b->SetWorker(nullptr);
    m_runner.WaitForDone();
}

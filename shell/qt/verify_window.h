// SPDX-License-Identifier: GPL-3.0-or-later
// The window in which a person passes a booking site's check: it shows the
// blocked worker's own page (its profile, its cookies) at a readable size.
// The program closes it once the page has left the check; a person who
// closes it gives up, and the site stays blocked.
#pragma once
#include <QWidget>

#include <functional>

class QWebEnginePage;
class QWebEngineView;

class CVerifyWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CVerifyWindow)
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 720;

    // `page` stays the worker's: the window only shows it.
    CVerifyWindow(QWebEnginePage* page, const QString& site, QWidget* parent = nullptr);
    ~CVerifyWindow() override;

    // Closes the window for the program (the check was passed): `onGivenUp` is not called.
    void Finish();
    // Called once when the person closes the window before the check was passed.
    std::function<void()> m_fnGivenUp;

    QWebEngineView* View() { return m_pView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWebEngineView* m_pView;
    bool m_bFinished = false;
};

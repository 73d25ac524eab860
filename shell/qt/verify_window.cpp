// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

// Shows a page it does not own in a view with no margins, and deletes itself once closed, after
// detaching the page. One flag tells a close by Finish from a close by the person, so m_fnGivenUp
// runs only for the latter and at most once.
CVerifyWindow::CVerifyWindow(QWebEnginePage* page, const QString& site, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_pView(new QWebEngineView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("%1 · 安全验证").arg(site));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pView);
    m_pView->setPage(page);
    resize(kWidth, kHeight);
}

CVerifyWindow::~CVerifyWindow()
{
    // The page goes back to its worker, hidden; the view must not take it along.
    m_pView->setPage(nullptr);
}

void CVerifyWindow::Finish()
{
    if (m_bFinished)
        return;
    // Set before close(), so closeEvent sees a program close and skips the give-up callback.
    m_bFinished = true;
    close();
}

void CVerifyWindow::closeEvent(QCloseEvent* event)
{
    if (!m_bFinished) {
        m_bFinished = true;
        if (m_fnGivenUp)
            m_fnGivenUp();
    }
    event->accept();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "airline_static_dlg.h"

#include "qt_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

CAirlineStaticDlg::CAirlineStaticDlg(QWidget* parent)
    : QDialog(parent)
    , m_pView(new QWebEngineView(this))
{
    setWindowTitle(QStringLiteral("航班时刻表"));
    setModal(true);
    resize(800, 520);
    m_pView->setContextMenuPolicy(Qt::NoContextMenu);
    // Lets the local timetable page load other local files.
    m_pView->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // pageLoaded runs each time the view finishes a load.
    connect(m_pView, &QWebEngineView::loadFinished, this, &CAirlineStaticDlg::pageLoaded);

    auto* note = new QLabel(
        QStringLiteral("因航空公司变动频繁，以实际查询为准。因机型、时间、班期等因素，同一航班会多次出现。"), this);
    note->setObjectName(QStringLiteral("note"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 4, 6, 6);
    bottom->addWidget(note, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pView, 1);
    layout->addLayout(bottom);
}

void CAirlineStaticDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The page loads on the first show only, so m_strPagePath can be set after construction;
    // showing the dialog again does not reload it.
    if (!m_bNavigated) {
        m_bNavigated = true;
        m_pView->load(QUrl::fromLocalFile(QStringFromPath(m_strPagePath)));
    }
}

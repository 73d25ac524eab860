// SPDX-License-Identifier: GPL-3.0-or-later
// The timetable dialog: the timetable page in a view of its own, a close
// button and the note that the timetable is only a guide.
#pragma once
#include <QDialog>

#include <string>

class QWebEngineView;

class CAirlineStaticDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAirlineStaticDlg)
public:
    explicit CAirlineStaticDlg(QWidget* parent = nullptr);

    // The query it shows (GBK) and the page to show.
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strMode;
    std::string m_strPagePath;

    QWebEngineView* View() { return m_pView; }

signals:
    void pageLoaded(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWebEngineView* m_pView;
    bool m_bNavigated = false;
};

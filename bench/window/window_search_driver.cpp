// SPDX-License-Identifier: GPL-3.0-or-later
// One whole search in the real window, as a traveller starts it: the window
// at the size given, the form set to every site and the date given, the
// search clicked in the page. Prints one JSON line: the seconds from the
// search's start to its end, how each site ended, and the CPU time of the
// window's process. Driven by window_search_bench.py.
//
//   window_search_driver APP-DIR WIDTH HEIGHT DATE [SCREENSHOT.png]
//
// With a screenshot file, the window is grabbed into it once the search has
// ended and the pages have settled.
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "shell/qt/desktop.h"
#include "shell/qt/farewise_window.h"
#include "shell/qt/worker_browser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Says every message on stderr instead of waiting for a click.
class CBenchDesktop final : public IDesktop {
public:
    bool Message(QWidget*, const QString&, const QString& text, Buttons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return false;
    }
    bool StartProgram(const QString&, const QStringList&) override { return false; }
    bool OpenWebPage(const QString&) override { return false; }
    void ShowUnopenedAddress(QWidget*, const QString&) override { }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: window_search_driver APP-DIR WIDTH HEIGHT DATE [SCREENSHOT.png]\n");
        return 2;
    }
    if (const Status loaded = Settings::Instance().LoadFromEnvironment(); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.Message().c_str());
        return 2;
    }
    SetAppDir(argv[1]);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const QString date = QString::fromUtf8(argv[4]);
    const QString shot = argc == 6 ? QString::fromUtf8(argv[5]) : QString();

    PrepareWebEngineEnvironment();
    RegisterWorkerSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CBenchDesktop desktop;
    CFarewiseWindow window(&desktop);

    QElapsedTimer clock;
    double started = -1;
    double cpuAtStart = 0;
    QJsonObject outcomes;
    QObject::connect(&window, &CFarewiseWindow::scriptCalled, [&](const QString& f, const QStringList& args) {
        if (f == QLatin1String("setviewcompanys")) {
            started = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            cpuAtStart = CpuSeconds();
        } else if (f == QLatin1String("setsiteoutcome") && args.size() > 2) {
            outcomes[args[1]] = args[2];
        } else if (f == QLatin1String("setover")) {
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9 - started;
            QJsonObject line { { QStringLiteral("seconds"), seconds },
                { QStringLiteral("cpu"), CpuSeconds() - cpuAtStart }, { QStringLiteral("outcomes"), outcomes } };
            std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
            std::fflush(stdout);
            QTimer::singleShot(shot.isEmpty() ? 0 : 4000, &app, [&window, shot] {
                if (!shot.isEmpty())
                    window.grab().save(shot);
                QCoreApplication::exit(0);
            });
        }
    });
    QObject::connect(&window, &CFarewiseWindow::pageReady, [&] {
        window.showNormal();
        window.setGeometry(QRect(QPoint(0, 0), QSize(width, height)).intersected(window.screen()->availableGeometry()));
        // Every site, on the date given; the page's own defaults otherwise.
        const QString script = QStringLiteral(
            "(function () { document.querySelector('input[name=siteMode][value=all]').click();"
            "  document.getElementById('depDate')._flatpickr.setDate('%1', true);"
            "  setTimeout(function () { document.getElementById('ButtonSearch').click(); }, 1500); })()")
                                   .arg(date);
        // The bridge's channel opens a moment after the page completes.
        QTimer::singleShot(2000, &window, [&, script] {
            clock.start();
            window.View()->page()->runJavaScript(script);
        });
    });
    QTimer::singleShot(300000, &app, [] {
        std::fprintf(stderr, "the search did not end in 300 s\n");
        QCoreApplication::exit(1);
    });
    window.OnInitDialog();
    return QApplication::exec();
}

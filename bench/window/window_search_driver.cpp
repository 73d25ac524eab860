// SPDX-License-Identifier: GPL-3.0-or-later
// One whole search in the real window, as a traveller starts it: the window
// at the size given, the form set to every site and the date given, the
// search clicked in the page. Prints one JSON line: the seconds from the
// search's start to its end ("setover"), to the page saying "搜索完成" and to
// the shown table holding every offer of the first date; how each site
// ended; the CPU time of the window's process and of all its processes (the
// page's renderer and the workers' included); and what the window did for
// it: script calls into the page and loads of result frames. Driven by
// window_search_bench.py.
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
#include <dirent.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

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

// User and system time of this process and every process below it (the
// engine's zygote, renderers and GPU process), while they run: all of them,
// the window page's own renderer, and the GPU process (the drawing).
struct TreeCpu {
    double all = 0;
    double pageRenderer = 0;
    double gpu = 0;
};

TreeCpu TreeCpuSeconds(qint64 pageRenderer)
{
    std::map<int, int> parents;
    std::map<int, double> cpu;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // Fields after the command's closing parenthesis: state ppid ... utime(12) stime(13).
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() < 13)
                continue;
            parents[pid] = fields[1].toInt();
            cpu[pid] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
        }
        ::closedir(proc);
    }
    TreeCpu total;
    for (const auto& [pid, seconds] : cpu) {
        for (int p = pid; p > 1; p = parents.count(p) ? parents[p] : 0)
            if (p == ::getpid()) {
                total.all += seconds;
                if (pid == pageRenderer)
                    total.pageRenderer += seconds;
                QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (command.open(QIODevice::ReadOnly) && command.readAll().contains("--type=gpu-process"))
                    total.gpu += seconds;
                break;
            }
    }
    return total;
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
    TreeCpu treeCpuAtStart;
    int scriptCalls = 0;
    QJsonObject outcomes;
    QJsonObject line;
    const auto now = [&] { return static_cast<double>(clock.nsecsElapsed()) / 1e9 - started; };
    // After the search's end: when the page says "搜索完成", and when the
    // table shown holds every offer of the first date (its rows' offers, as
    // the comparison page counts them, add up to the search's count).
    QTimer poll;
    poll.setInterval(20);
    double doneAt = -1, fullAt = -1;
    int expected = 0;
    const QString probe = QStringLiteral(
        "(function () { var f = document.querySelector('#frameBox iframe:not([hidden])'), n = 0;"
        "  var d = f && f.contentDocument; if (d) d.querySelectorAll('tr[data-offers]').forEach(function (r) {"
        "    n += parseInt(r.getAttribute('data-offers'), 10) || 0; });"
        "  return [document.body.hasAttribute('data-search-over') ? 1 : 0, n, window.__frameLoads || 0]; })()");
    const auto finish = [&] {
        poll.stop();
        line[QStringLiteral("done")] = doneAt;
        line[QStringLiteral("full")] = fullAt;
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        QTimer::singleShot(shot.isEmpty() ? 0 : 4000, &app, [&window, shot] {
            if (!shot.isEmpty())
                window.grab().save(shot);
            QCoreApplication::exit(0);
        });
    };
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double at = now();
        window.View()->page()->runJavaScript(probe, [&, at](const QVariant& result) {
            if (!poll.isActive())
                return;
            const QVariantList v = result.toList();
            if (v.size() < 3)
                return;
            if (doneAt < 0 && v[0].toInt() == 1)
                doneAt = at;
            if (fullAt < 0 && v[1].toInt() >= expected)
                fullAt = at;
            line[QStringLiteral("frameLoads")] = v[2].toInt();
            if ((doneAt >= 0 && fullAt >= 0) || at > line[QStringLiteral("seconds")].toDouble() + 30)
                finish();
        });
    });
    QObject::connect(&window, &CFarewiseWindow::scriptCalled, [&](const QString& f, const QStringList& args) {
        ++scriptCalls;
        if (f == QLatin1String("setviewcompanys")) {
            started = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            cpuAtStart = CpuSeconds();
            treeCpuAtStart = TreeCpuSeconds(window.View()->page()->renderProcessPid());
            scriptCalls = 1;
            // Every load of a result frame (load events do not bubble: caught on the way down).
            window.View()->page()->runJavaScript(
                QStringLiteral("window.__frameLoads = 0; document.addEventListener('load', function (ev) {"
                               "  if (ev.target.tagName === 'IFRAME') window.__frameLoads++; }, true);"));
        } else if (f == QLatin1String("setsiteoutcome") && args.size() > 2) {
            outcomes[args[1]] = args[2];
        } else if (f == QLatin1String("setover")) {
            line[QStringLiteral("seconds")] = now();
            line[QStringLiteral("cpu")] = CpuSeconds() - cpuAtStart;
            const TreeCpu cpu = TreeCpuSeconds(window.View()->page()->renderProcessPid());
            line[QStringLiteral("treeCpu")] = cpu.all - treeCpuAtStart.all;
            line[QStringLiteral("pageRendererCpu")] = cpu.pageRenderer - treeCpuAtStart.pageRenderer;
            line[QStringLiteral("gpuCpu")] = cpu.gpu - treeCpuAtStart.gpu;
            line[QStringLiteral("scriptCalls")] = scriptCalls;
            line[QStringLiteral("outcomes")] = outcomes;
            expected = args.size() > 1 ? args[1].section(QLatin1Char('|'), 0, 0).toInt() : 0;
            line[QStringLiteral("offers")] = expected;
            poll.start();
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

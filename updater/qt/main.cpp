// SPDX-License-Identifier: GPL-3.0-or-later
// Update: downloads the update archive named on the command line, unpacks it
// over its own folder and starts the main program again.
//   Update [--set KEY=VALUE]... [--unattended] ADDRESS-OR-ARCHIVE
#include "farewise_version.h"
#include "platform/qt/program_icon.h"
#include "platform/settings.h"
#include "update_dlg.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "Usage: Update [--set KEY=VALUE]... [--unattended] ADDRESS-OR-ARCHIVE\n"
                      "Downloads the update archive at ADDRESS (http:// or https://, on the home site's\n"
                      "domain; http_proxy, https_proxy and no_proxy are honoured)\n"
                      "or takes the local ARCHIVE (signed in ARCHIVE.sig), checks it, puts it over\n"
                      "this program's folder whole or not at all, and starts Farewise again.\n"
                      "  --set KEY=VALUE  override a setting (home_site, home_site_domain, update.public_key,\n"
                      "                   update.deadline_minutes, update.min_rate)\n"
                      "  --unattended     ask nothing: a failure is printed and nothing is opened\n"
                      "  --help           show this text and exit\n"
                      "  --version        show the version and build date and exit\n"
                      "Exit status: 0 updated and Farewise started, 1 the update failed,\n"
                      "2 a usage error (no archive named, an unknown option).\n";

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "Update: %s\n%s", message.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Options first: --help needs no display.
    std::vector<std::string> words;
    std::vector<std::string> assignments;
    bool unattended = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs(FAREWISE_VERSION_TEXT("Update"), stdout);
            return 0;
        }
        if (a == "--unattended") {
            unattended = true;
        } else if (a == "--set") {
            if (i + 1 >= argc)
                return UsageError("--set needs KEY=VALUE");
            assignments.emplace_back(argv[++i]);
        } else if (a.compare(0, 2, "--") == 0) {
            return UsageError("unknown option '" + a + "'");
        } else {
            words.push_back(a);
        }
    }

    QApplication app(argc, argv);
    if (const Status loaded = Settings::Instance().LoadFromEnvironment(); !loaded) {
        std::fprintf(stderr, "Update: %s\n", loaded.Message().c_str());
        return 2;
    }
    for (const auto& assignment : assignments)
        if (const Status set = Settings::Instance().SetAssignment(assignment); !set)
            return UsageError(set.Message());

    // The updater runs only from a portable program folder: its page files
    // are in data/ beside it.
    QApplication::setWindowIcon(ProgramIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/data")));
    QByteArray folder = QFile::encodeName(QCoreApplication::applicationDirPath());
    CUpdateDlg dialog(
        CUpdateFlow::ArgumentFromCommandLine(words), std::string(folder.constData(), folder.size()), unattended);
    dialog.show();
    dialog.exec();
    // Closed by the user in the middle of a download: the dialog stops the
    // transfer as it goes, and the partial file stays for the next attempt.
    if (!dialog.FlowFinished())
        return 0;
    dialog.JoinDownload();
    if (dialog.ExitCode() == 2)
        return UsageError("no update address or archive named");
    if (!dialog.FailureMessage().empty()) {
        // The message's first paragraph names the failure.
        const std::string& text = dialog.FailureMessage();
        std::fprintf(stderr, "Update: %s\n", text.substr(0, text.find("\n\n")).c_str());
    }
    return dialog.ExitCode();
}

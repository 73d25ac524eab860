// SPDX-License-Identifier: GPL-3.0-or-later
// Update: downloads the update archive named on the command line, unpacks it
// over its own folder and starts the main program again.
//   Update [--set KEY=VALUE]... ADDRESS-OR-ARCHIVE
#include "platform/settings.h"
#include "update_dlg.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string error;
    if (!Settings::Instance().LoadFromEnvironment(&error)) {
        std::fprintf(stderr, "Update: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--set" && i + 1 < argc) {
            if (!Settings::Instance().SetAssignment(argv[++i], &error)) {
                std::fprintf(stderr, "Update: %s\n", error.c_str());
                return 2;
            }
        } else {
            words.push_back(a);
        }
    }
    QByteArray folder = QCoreApplication::applicationDirPath().toLocal8Bit();
    CUpdateDlg dialog(CUpdateFlow::ArgumentFromCommandLine(words), std::string(folder.constData(), folder.size()));
    dialog.show();
    dialog.exec();
    // Closed by the user in the middle of a download: the partial file stays
    // for the next attempt to resume, and the transfer is simply abandoned.
    if (!dialog.FlowFinished()) {
        std::fflush(nullptr);
        ::_exit(0);
    }
    dialog.JoinDownload();
    return 0;
}

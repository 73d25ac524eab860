// SPDX-License-Identifier: GPL-3.0-or-later
// The Update program's window, closed while its download thread waits on a
// server that holds the transfer open mid-body.
#include "platform/settings.h"
#include "test_support.h"
#include "updater/qt/update_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <memory>

using namespace testing_support;

namespace {

// Runs the window's events until done() holds; false after limitSeconds.
template <typename F> bool ProcessEventsUntil(F done, int limitSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(UpdateDialog, ClosedMidDownloadStopsTheDownloadThread)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "update_dialog_tests";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);

    TempDir folder;
    const std::string body = PatternBytes(400000);
    RawHttpServer server([&](const std::string& request, int) { return StallingReply(request, body, 50000); });
    server.HoldOpen();
    EXPECT_TRUE(Settings::Instance().Set("home_site_domain", "127.0.0.1"));
    const std::string partial = folder / "update.zip.down";
    auto dialog = std::make_unique<CUpdateDlg>(server.Base() + "/update.zip", folder.Path(), false);
    dialog->show();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return std::filesystem::exists(partial) && std::filesystem::file_size(partial) > 0; }, 30));

    // The thread is blocked in a receive that only the server could end; the
    // window's going must end it and wait for it.
    dialog.reset();
    const int closedBefore = 1; // the query's connection
    EXPECT_TRUE(ProcessEventsUntil([&] { return server.ClosedByClient() > closedBefore; }, 10))
        << "the transfer's connection stayed open after the window went";
    EXPECT_FALSE(std::filesystem::exists(folder / "update.zip"));
    EXPECT_GT(std::filesystem::file_size(partial), 0u) << "the partial archive stays for a resume";
    Settings::Instance().ResetToDefaults();
}

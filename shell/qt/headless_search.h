// SPDX-License-Identifier: GPL-3.0-or-later
// A whole search without a window: the window's logic and worker browsers on
// Qt's offscreen platform. No Qt types here, so the command line (compiled for
// GBK text) can call it.
#pragma once
#include "platform/status.h"
#include "records/records.h"
#include "shell/watch_notifier.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct HeadlessSearchOptions {
    // "TicketInputInfo" as the page would hold it (GBK).
    std::string strForm;
    // The whole search is stopped after this many seconds (0: no limit).
    int nTimeoutSeconds = 0;
    // A progress line after every finished request (GBK).
    std::function<void(const std::string&)> onProgress;
    // Once the requests are handed out: how many the plans hold.
    std::function<void(int requests)> onStarted;
    // Each time a site of a record has finished (or was stopped), as the
    // window's SearchController::m_fnSiteFinished.
    std::function<void(const CFarewiseInfo&, const std::string& site, const CSiteOutcome&)> onSiteFinished;
};

struct HeadlessSearchResult {
    enum class Outcome { Finished, Refused, TimedOut, EngineUnavailable };
    Outcome outcome = Outcome::Finished;
    // The refusal's message, or why the engine could not start (GBK).
    std::string strMessage;
    // Result pages that could not be written (GBK; file names as the
    // records hold them); the records name files that are not there then.
    std::vector<std::string> pageErrors;
    // What went wrong with the price history, if anything (GBK).
    std::string strHistoryNotice;
    // The history is on but the search could not be stored (whole or in part).
    bool bHistoryNotStored = false;
    // The search records in the order they were started.
    std::vector<CFarewiseInfo> records;
};

HeadlessSearchResult RunHeadlessSearch(const HeadlessSearchOptions& options);

// Keeps one browser engine (the application object and the engine's process
// settings) for several searches in a row, as a watch run makes them. Without
// one, each RunHeadlessSearch starts and ends an engine of its own.
class CHeadlessEngineScope {
public:
    CHeadlessEngineScope();
    ~CHeadlessEngineScope();
    CHeadlessEngineScope(const CHeadlessEngineScope&) = delete;
    CHeadlessEngineScope& operator=(const CHeadlessEngineScope&) = delete;
    // A failure saying why when the engine cannot start on this machine.
    Status Available() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};

// Desktop notifications on the session bus; needs a live engine scope.
std::unique_ptr<IWatchNotifier> CreateDesktopNotifier();
// Keeps the engine's events going until each desktop notification was
// clicked (which opens its trip in Farewise) or closed, or the time is up.
void WaitForDesktopAnswers(IWatchNotifier* notifier, int timeoutMs);
// How many of its notifications are still on the screen, unanswered.
int OpenDesktopNotifications(const IWatchNotifier* notifier);

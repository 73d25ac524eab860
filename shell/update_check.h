// SPDX-License-Identifier: GPL-3.0-or-later
// Asks the home site whether a newer version exists, and keeps the updater's
// files in place in the program folder.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

extern const char kVersionText[];

struct UpdateOffer {
    bool bNewVersion = false;
    std::string strUrl;
};

// Reads the reply's lines: "up=true" somewhere marks a newer version; a line
// with "upurl=" gives the address (every "upurl=" and ";" removed; a later
// line wins). An offer needs both.
UpdateOffer ParseUpdateReply(const std::vector<std::string>& lines);
// GETs home_site + "/update/?name=frws&rev=<version>"; no offer on any failure.
// A set `abandon` ends the query within about a second.
UpdateOffer QueryUpdate(
    const std::string& homeSite, long timeoutMs = 15000, const std::atomic<bool>* abandon = nullptr);

// Moves a delivered "Update.new" to "Update", then "Update" to the name the
// updater is started under. False when a rename or removal failed.
bool PrepareUpdaterFiles(const std::string& folder);
// The name the updater is started under (UTF-8, as the file system holds it).
extern const char kUpdaterFileName[];
extern const char kCompanionFileName[];
// What the update check says in an installed copy (UTF-8): the package
// manager owns its files, so the updater must never write over them.
extern const char kPackagedUpdateText[];

enum class UpdateCheck {
    kNothingOffered, // no newer version, or the home site did not answer
    kNewVersionOffered,
};

// Both the automatic and the on-demand check write the found address; one at a time.
class CUpdateChecker {
public:
    UpdateCheck CheckForUpdate(const std::string& homeSite);
    std::string UpdateUrl() const;
    // From any thread: a check under way, and every later one, ends at once
    // with nothing offered (the window is closing and waits for its thread).
    void Abandon() { m_bAbandoned = true; }

private:
    std::atomic<bool> m_bAbandoned { false };
    mutable std::mutex m_lock;
    std::mutex m_checking;
    std::string m_strUpdateUrl;
};

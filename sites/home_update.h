// SPDX-License-Identifier: GPL-3.0-or-later
// The home site's update service: the update query, the archive (with
// Last-Modified and Range), its detached signature and the download page.
// What it offers, and the faults it shows, are set before the simulator starts.
#pragma once
#include "site_context.h"

#include <httplib.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kUpdateQueryPath[] = "/update/";
inline constexpr const char kUpdateArchivePath[] = "/update/farewise.zip";
inline constexpr const char kUpdateMovedArchivePath[] = "/update/files/farewise.zip";
inline constexpr const char kUpdateDownloadPagePath[] = "/update/download.php";

struct CUpdateSiteOptions {
    bool m_bOffer = false; // the query answers that a newer version exists
    std::string m_strArchive; // the file served as the archive
    std::string m_strSecretKeyHex; // signs the archive; without it there is no ".sig"
    int64_t m_nCutAt = -1; // the first whole-file transfer stops after this many bytes
    bool m_bRedirect = false; // the archive's address redirects to kUpdateMovedArchivePath
    std::string m_strOfferUrl; // offered in place of the archive's own address
};

CUpdateSiteOptions& UpdateSiteOptions();

// What the archive's address was asked for since the start (or the last rearm).
struct CUpdateSiteCounts {
    int m_nWhole = 0; // GET of the whole archive
    int m_nRanged = 0; // GET with Range
    bool m_bCut = false;
};
CUpdateSiteCounts UpdateSiteCounts();
// Zeroes the counts and lets the next whole transfer be cut again.
void RearmUpdateSite();

// Reads one "--update-..." option at args[*i] (and its value), moving *i to the
// last word used. False with a message for a malformed one.
bool ParseUpdateSiteOption(const std::vector<std::string>& args, size_t* i, std::string* error);
extern const char kUpdateSiteUsage[];

void InstallUpdateSite(httplib::Server& server, const SiteContext& context);

// SPDX-License-Identifier: GPL-3.0-or-later
// The verification page a site puts before its searches under `--challenge`:
// a shown four-digit code and a form to type it in. The right code sets a
// pass cookie for the site and sends the browser back to the search it made;
// every search carrying the cookie is answered as usual from then on.
#pragma once
#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// Where the verification form posts, and where a passed check that interrupted
// a form search lands to post that form again. No site uses these paths.
inline constexpr const char kChallengeVerifyPath[] = "/security/verify";
inline constexpr const char kChallengeResumePath[] = "/security/resume";

class SiteContext;

struct CChallenge {
    std::string m_strCode; // four digits, shown on the page
    // Every simulated site shares the host 127.0.0.1, and cookies ignore the
    // port: the cookie's name tells the sites apart.
    std::string m_strCookieName;
    std::string m_strCookieValue;
    int m_nStatus = 200; // the verification page's HTTP status (`--status` with it)

    // A fresh code and cookie for one site, by its slug.
    static CChallenge Make(const std::string& slug, int status);
    bool HasPass(const httplib::Request& req) const;

    // A form search the check interrupted, kept for the landing that posts
    // it again once the check is passed (a redirect cannot post; an address
    // that carried the form would grow past what clients take).
    int KeepForm(const std::string& target, const std::string& body) const;
    bool KeptForm(int id, std::string* target, std::string* body) const;

private:
    struct Forms {
        std::mutex mutex;
        int nLast = 0;
        std::map<int, std::pair<std::string, std::string>> map;
    };
    std::shared_ptr<Forms> m_pForms = std::make_shared<Forms>();
};

// The verification page for `req` (a search the site was asked), carrying
// that request so the passed check can give it again. `wrongCode` adds the
// error line of a failed attempt.
void SendChallengePage(const SiteContext& context, const CChallenge& challenge, const httplib::Request& req,
    httplib::Response& res, bool wrongCode = false);

// The verification form's target and the landing of a passed form search.
void InstallChallengeRoutes(httplib::Server& server, const SiteContext& context, const CChallenge& challenge);

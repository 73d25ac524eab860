// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator.h"

#include "home_site.h"
#include "home_update.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "price_shift.h"
#include "requests/search_plan.h"
#include "site_table.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace {

// Every server, and the reset listener, binds only to loopback.
constexpr const char kLoopback[] = "127.0.0.1";
// Enough for a worker browser's parallel connections; a site that hangs
// holds one thread per connection until shutdown.
constexpr size_t kThreadsPerSite = 6;
// The ten-minute ceiling the usage and the --latency error text name.
constexpr int kMaxLatencyMs = 600000;

// Printed to a terminal, so UTF-8 like every other output of the program.
// One option a line, so that another is added by a line (the man page is made from this text).
const char kUsage[]
    = u8"Usage: farewise-sites [OPTION]...\n"
      u8"Serves the sixteen simulated booking sites and the home site on loopback ports until SIGINT or\n"
      u8"SIGTERM, and prints the host settings that point Farewise at them (JSON).\n"
      u8"\n"
      u8"Options:\n"
      u8"  --base-port N              the home site on N, the booking sites on N+1 to N+16; default 0: free ports\n"
      u8"  --manifest FILE            also write the JSON to FILE once every port listens\n"
      u8"  --settings FILE            write the host settings to FILE as KEY=VALUE lines, for FAREWISE_SETTINGS\n"
      u8"  --latency SITE=MS          SITE waits MS milliseconds before every answer\n"
      u8"  --hang SITE                SITE reads each request and never answers\n"
      u8"  --reset SITE               SITE resets each connection\n"
      u8"  --status SITE=CODE         SITE answers everything with HTTP status CODE\n"
      u8"  --garbage SITE             SITE answers random bytes that are no page\n"
      u8"  --huge SITE                SITE's pages grow by several megabytes\n"
      u8"  --price-shift SITE=DELTA   add DELTA yuan (negative lowers) to every fare SITE offers\n"
      u8"  --today DATE               count the days before departure from DATE (YYYY-MM-DD); default: the system's "
      u8"date\n"
      u8"  --layout SITE              serve SITE's result pages and replies in a changed layout its parser does not "
      u8"know\n"
      u8"  --challenge SITE           answer SITE's searches with a verification page (安全验证) until its code is "
      u8"typed\n"
      u8"                             in; with --status for the same site the page has that status (403, 429)\n"
      u8"  --help                     show this text and exit\n"
      u8"  --version                  show the version and build date and exit\n"
      u8"SITE is a site key (春秋航空 ... 艺龙), home or all (home sells no fares to shift).\n"
      u8"While running, POST /control/price-shift?site=SITE&delta=N on the home site sets a price shift again.\n"
      u8"\n"
      u8"Example:\n"
      u8"  farewise-sites --settings sites.conf & FAREWISE_SETTINGS=sites.conf Farewise\n"
      u8"\n";

// Digits only, with no sign and at most nine of them, so v cannot overflow a long; "8080" with the
// range 1024 to 65000 gives 8080, and "" or "80a" gives false.
bool ReadNumber(const std::string& text, long low, long high, long* value)
{
    if (text.empty() || text.size() > 9)
        return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The GBK keys a SITE argument names; empty when it names nothing.
std::vector<std::string> SiteKeysOf(const std::string& utf8)
{
    std::vector<std::string> keys;
    // "all" yields the home key first and then every site in plan order.
    if (utf8 == "all") {
        keys.push_back(kHomeSiteKey);
        for (const std::string& site : SitePlanOrder())
            keys.push_back(site);
    } else if (utf8 == kHomeSiteKey) {
        keys.push_back(kHomeSiteKey);
    } else {
        // Any other text must equal a site key exactly once it is converted to GBK; an unknown
        // name yields no keys.
        const std::string gbk = GbkFromUtf8(utf8);
        for (const std::string& site : SitePlanOrder())
            if (site == gbk)
                keys.push_back(site);
    }
    return keys;
}

std::string GarbageBytes()
{
    // The atomic counter mixed into the seed lets concurrent server threads draw different
    // streams.
    static std::atomic<unsigned> counter { 0 };
    std::mt19937 random(std::random_device {}() ^ counter.fetch_add(1));
    // The length ranges from 4096 to 16383 bytes.
    std::string out(4096 + random() % 12288, '\0');
    for (char& c : out) {
        unsigned char b;
        // '<' and '>' are redrawn, so the body never holds anything a parser could take for a tag.
        do
            b = static_cast<unsigned char>(random());
        while (b == '<' || b == '>');
        c = static_cast<char>(b);
    }
    return out;
}

// A bound server's accept loop starts at once; the limit only keeps a
// failure to start from hanging the caller.
void WaitUntilRunning(const httplib::Server& server)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond, for ten seconds at most.
    while (!server.is_running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The server library wants a POST to say how long its body is and answers
// one that does not with an empty 400 before any route sees it.
bool IsBodilessPost(const httplib::Request& req)
{
    return req.method == "POST" && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding");
}

void CloseWithReset(int fd)
{
    // SO_LINGER on with a zero timeout makes close send a reset (RST) instead of an orderly FIN,
    // so the client sees the connection reset.
    linger lg { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(fd);
}

} // namespace

// One per listening port, with the home site first. Endpoints are held through unique_ptr, so the
// pointers the handlers and threads capture stay valid.
struct CSiteSimulator::Endpoint {
    std::string strKey; // site key or kHomeSiteKey
    SiteInstallFunction pfnInstall = nullptr;
    CSiteFaults faults;
    CChallenge challenge; // with faults.m_bChallenge
    SiteContext context;
    std::unique_ptr<httplib::Server> server; // absent for a site that resets
    int nRawSocket = -1; // the resetting site's own listener
    std::thread thread;
};

// -------------------------------------------------------------------------
// Command line

const char* SimulatorUsage()
{
    // Built once, so the returned pointer stays valid for the rest of the program.
    static const std::string usage = std::string(kUsage) + "Update service of the home site:\n" + kUpdateSiteUsage;
    return usage.c_str();
}

// Reads left to right; faults for the same site accumulate and a later value overrides an earlier
// one. --help stops the scan at once and returns true.
bool ParseSimulatorArguments(
    const std::vector<std::string>& args, CSimulatorOptions* options, bool* help, std::string* error)
{
    *help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            *help = true;
            return true;
        }
        // Every --update-* option is handed whole to the update site's parser, which advances i
        // past its own values.
        if (option.rfind("--update-", 0) == 0) {
            if (!ParseUpdateSiteOption(args, &i, error))
                return false;
            continue;
        }
        // Every other option known here takes exactly one value, the next argument.
        static const char* const kWithValue[] = { "--base-port", "--manifest", "--latency", "--hang", "--reset",
            "--status", "--garbage", "--huge", "--price-shift", "--settings", "--layout", "--challenge", "--today" };
        bool known = false;
        for (const char* name : kWithValue)
            known = known || option == name;
        if (!known) {
            *error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            *error = "option " + option + " needs a value";
            return false;
        }
        const std::string value = args[++i];
        if (option == "--base-port") {
            long port = 0;
            // The largest base still leaves room for the last site at N+kSiteCount below 65536; 0
            // asks for free ports, and 1 to 1023 are refused.
            if (!ReadNumber(value, 0, 65535 - kSiteCount, &port) || (port != 0 && port < 1024)) {
                *error = "--base-port wants 0 or a port from 1024 to " + std::to_string(65535 - kSiteCount) + ", got '"
                    + value + "'";
                return false;
            }
            options->m_nBasePort = static_cast<int>(port);
            continue;
        }
        if (option == "--manifest") {
            if (value.empty()) {
                *error = "--manifest wants a file name";
                return false;
            }
            options->m_strManifest = value;
            continue;
        }
        if (option == "--settings") {
            if (value.empty()) {
                *error = "--settings wants a file name";
                return false;
            }
            options->m_strSettings = value;
            continue;
        }
        if (option == "--today") {
            long day = 0;
            // Checked here but stored as text; Start parses it again when it builds the generator.
            if (!COfferGenerator::ParseDate(value, &day)) {
                *error = "--today wants a date as YYYY-MM-DD, got '" + value + "'";
                return false;
            }
            options->m_strToday = value;
            continue;
        }
        std::string site = value;
        long number = 0;
        if (option == "--price-shift") {
            // Split at the last '=': "all=-200" gives the site "all" and the delta -200.
            const size_t eq = value.rfind('=');
            int delta = 0;
            site = value.substr(0, eq == std::string::npos ? 0 : eq);
            if (eq == std::string::npos || !ParsePriceShift(std::string_view(value).substr(eq + 1), &delta)) {
                *error = "--price-shift wants SITE=DELTA with DELTA whole yuan up to " + std::to_string(kMaxPriceShift)
                    + " either way, got '" + value + "'";
                return false;
            }
            const std::vector<std::string> keys = SiteKeysOf(site);
            // Home cannot be named on its own; with "all" it is skipped below, since it sells no
            // fares.
            if (keys.empty() || site == kHomeSiteKey) {
                *error = "unknown site '" + site + "' for --price-shift (a site key or all)";
                return false;
            }
            for (const std::string& key : keys)
                if (key != kHomeSiteKey)
                    options->m_mapPriceShifts[key] = delta;
            continue;
        }
        if (option == "--latency" || option == "--status") {
            const size_t eq = value.rfind('=');
            const bool latency = option == "--latency";
            // Also split at the last '='; a status must lie from 200 to 599 and a latency from 0
            // to kMaxLatencyMs.
            if (eq == std::string::npos
                || !ReadNumber(value.substr(eq + 1), latency ? 0 : 200, latency ? kMaxLatencyMs : 599, &number)) {
                *error = option + " wants "
                    + (latency ? "SITE=MS with MS up to 600000" : "SITE=CODE with CODE from 200 to 599") + ", got '"
                    + value + "'";
                return false;
            }
            site = value.substr(0, eq);
        }
        const std::vector<std::string> keys = SiteKeysOf(site);
        // The home site sells no fares: nothing to lay out or to guard.
        const bool searchesOnly = option == "--layout" || option == "--challenge";
        if (keys.empty() || (searchesOnly && site == kHomeSiteKey)) {
            *error = "unknown site '" + site + "' for " + option
                + (searchesOnly ? " (a site key or all)" : " (a site key, home or all)");
            return false;
        }
        for (const std::string& key : keys) {
            // operator[] creates a default fault set the first time a site is named.
            CSiteFaults& f = options->m_mapFaults[key];
            if (option == "--latency")
                f.m_nLatencyMs = static_cast<int>(number);
            else if (option == "--status")
                f.m_nStatus = static_cast<int>(number);
            else if (option == "--hang")
                f.m_bHang = true;
            else if (option == "--reset")
                f.m_bReset = true;
            else if (option == "--garbage")
                f.m_bGarbage = true;
            else if (option == "--layout")
                f.m_bLayout = key != kHomeSiteKey;
            else if (option == "--challenge")
                f.m_bChallenge = key != kHomeSiteKey;
            else
                f.m_bHuge = true;
        }
    }
    return true;
}

// -------------------------------------------------------------------------
// Stop signal

void CStopSignal::Raise()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the lock and then every waiter is woken; the waits' predicates
        // make spurious wakeups harmless.
        m_bRaised = true;
    }
    m_cond.notify_all();
}

void CStopSignal::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Needed before a restart, or every latency and hang wait would return at once.
    m_bRaised = false;
}

bool CStopSignal::IsRaised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bRaised;
}

bool CStopSignal::WaitFor(std::chrono::milliseconds time) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True when stop was raised, false when the time ran out.
    return m_cond.wait_for(lock, time, [this] { return m_bRaised; });
}

void CStopSignal::Wait() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_bRaised; });
}

// -------------------------------------------------------------------------
// Simulator

CSiteSimulator::CSiteSimulator(CSimulatorOptions options)
    : m_options(std::move(options))
{
}

// Joins every thread before the members they use are destroyed.
CSiteSimulator::~CSiteSimulator() { Stop(); }

bool CSiteSimulator::Bind(Endpoint& endpoint, int port, std::string* error)
{
    const std::string where = std::string(kLoopback) + ":" + std::to_string(port);
    if (endpoint.faults.m_bReset) {
        // A resetting site gets a plain socket instead of an HTTP server. With port 0 the kernel
        // picks the port, and getsockname reads it back into context.m_nPort.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0
            || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0
            || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            *error = "cannot listen on " + where + ": " + std::strerror(errno);
            if (fd >= 0)
                close(fd);
            return false;
        }
        endpoint.nRawSocket = fd;
        endpoint.context.m_nPort = ntohs(addr.sin_port);
        return true;
    }
    endpoint.server = std::make_unique<httplib::Server>();
    // Each site serves at most kThreadsPerSite connections at once.
    endpoint.server->new_task_queue = [] { return new httplib::ThreadPool(kThreadsPerSite); };
    // Headers and body leave in separate writes; with Nagle's rule the body
    // waits for the client's delayed acknowledgement, some 40 ms a page.
    endpoint.server->set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, with which a second
    // simulator on the same ports would start "successfully" and take half
    // of the first one's connections.
    endpoint.server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    int bound = -1;
    // bind_to_any_port returns the chosen port, while bind_to_port returns only success; either
    // way a bound of 0 or below means failure.
    if (port == 0)
        bound = endpoint.server->bind_to_any_port(kLoopback);
    else if (endpoint.server->bind_to_port(kLoopback, port))
        bound = port;
    if (bound <= 0) {
        *error = "cannot listen on " + where;
        return false;
    }
    endpoint.context.m_nPort = bound;
    return true;
}

void CSiteSimulator::Install(Endpoint& endpoint)
{
    httplib::Server& server = *endpoint.server;
    // Both pointers outlive the server: the endpoint is on the heap, and the stop signal is a
    // member that Stop raises before the servers go.
    const Endpoint* ep = &endpoint;
    const CStopSignal* stop = &m_stop;

    // Faults come before any site code sees the request.
    server.set_pre_routing_handler(
        [ep, stop](const httplib::Request& req, httplib::Response& res) -> httplib::Server::HandlerResponse {
            // A request answered here has its body still unread on the
            // connection: the server would take it for the next request and
            // answer the client's next request on that connection with 400.
            // The client is told to open a new connection instead.
            const std::string length = req.get_header_value("Content-Length");
            const bool bodyUnread = (!length.empty() && length != "0")
                || req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
            auto closeIfBody = [&res, bodyUnread] {
                if (bodyUnread)
                    res.set_header("Connection", "close");
            };
            const CSiteFaults& f = ep->faults;
            if (f.m_nLatencyMs > 0)
                stop->WaitFor(std::chrono::milliseconds(f.m_nLatencyMs));
            if (f.m_bHang) {
                // Holds the worker thread until Stop, which is why each site gets a pool of
                // threads.
                stop->Wait();
                // Shutting down: the connection closes without this answer being wanted.
                res.status = 503;
                return httplib::Server::HandlerResponse::Handled;
            }
            // A guarded site gives its verification page that status instead.
            if (f.m_nStatus > 0 && !f.m_bChallenge) {
                const std::string code = std::to_string(f.m_nStatus);
                res.status = f.m_nStatus;
                res.set_content("<html><head><title>" + code + "</title></head><body><h1>" + code
                        + "</h1><p>The server answered with status " + code + ".</p></body></html>",
                    "text/html; charset=GBK");
                closeIfBody();
                return httplib::Server::HandlerResponse::Handled;
            }
            if (f.m_bGarbage) {
                res.status = 200;
                res.set_content(GarbageBytes(), "text/html; charset=GBK");
                closeIfBody();
                return httplib::Server::HandlerResponse::Handled;
            }
            // Only the home site's control paths are rescued; any other bodiless POST is left to
            // the library's 400.
            if (ep->strKey == kHomeSiteKey && IsBodilessPost(req) && req.path.rfind("/control/", 0) == 0) {
                if (req.path == kPriceShiftControlPath)
                    AnswerPriceShiftControl(ep->context, req, res);
                else
                    ep->context.SendNotFound(res);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // A path no route serves, on a site with pages or without.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [ep](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
            // Only an empty 404, meaning no route matched, gets the site's own not-found page; any
            // other error body the library or a route made is kept.
            if (res.status != 404 || !res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            ep->context.SendNotFound(res);
            return httplib::Server::HandlerResponse::Handled;
        }));

    if (endpoint.strKey == kHomeSiteKey)
        InstallHomeSite(server, endpoint.context);
    else if (endpoint.pfnInstall)
        endpoint.pfnInstall(server, endpoint.context);
    // Challenge routes go on after the site's own.
    if (endpoint.context.m_pChallenge)
        InstallChallengeRoutes(server, endpoint.context, endpoint.challenge);
}

void CSiteSimulator::RunResetListener(Endpoint& endpoint)
{
    // The 100 ms poll lets the loop notice Stop within about a tenth of a second.
    while (!m_stop.IsRaised()) {
        pollfd listener { endpoint.nRawSocket, POLLIN, 0 };
        if (poll(&listener, 1, 100) <= 0)
            continue;
        int fd = accept4(endpoint.nRawSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Take the request first, so the reset answers it rather than
        // racing the client's write.
        std::string request;
        char buffer[4096];
        // Reads until the end of the headers, 64 KiB, half a second of silence, or the peer
        // closing, whichever comes first.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd conn { fd, POLLIN, 0 };
            if (poll(&conn, 1, 500) <= 0)
                break;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        CloseWithReset(fd);
    }
}

bool CSiteSimulator::Start(std::string* error)
{
    if (m_bStarted) {
        *error = "the simulator is already running";
        return false;
    }
    // The generator is made once and kept across restarts, so a --today given later is ignored
    // after the first Start; a missing or unreadable date leaves it on the clock.
    if (!m_pOffers) {
        m_pOffers = std::make_unique<COfferGenerator>();
        if (long day = 0; COfferGenerator::ParseDate(m_options.m_strToday, &day))
            m_pOffers->SetToday(day);
    }
    m_stop.Clear(); // a simulator started again after Stop delays and hangs again
    for (const auto& [site, delta] : m_options.m_mapPriceShifts)
        m_priceShifts.Set(site, delta);

    m_listEndpoints.clear();
    auto add = [this](const std::string& key, SiteInstallFunction install) {
        auto endpoint = std::make_unique<Endpoint>();
        endpoint->strKey = key;
        endpoint->pfnInstall = install;
        auto it = m_options.m_mapFaults.find(key);
        if (it != m_options.m_mapFaults.end())
            endpoint->faults = it->second;
        m_listEndpoints.push_back(std::move(endpoint));
    };
    // Home is added first, so HomePort reads the front, and with a base port the home site takes
    // the base itself.
    add(kHomeSiteKey, nullptr);
    for (const SiteTableRow& row : SiteTable())
        add(row.m_szSite, row.m_pfnInstall);

    for (size_t n = 0; n < m_listEndpoints.size(); ++n) {
        // Endpoint n listens on base+n, or on a free port when the base is 0.
        const int port = m_options.m_nBasePort == 0 ? 0 : m_options.m_nBasePort + static_cast<int>(n);
        if (!Bind(*m_listEndpoints[n], port, error)) {
            // The server library closes a bound socket only when stopping a
            // running server: run each one for a moment, or its port stays taken.
            for (const auto& endpoint : m_listEndpoints) {
                // Only the raw sockets and the servers already bound are released: context.m_nPort
                // stays 0 until a bind succeeds.
                if (endpoint->nRawSocket >= 0)
                    close(endpoint->nRawSocket);
                if (!endpoint->server || endpoint->context.m_nPort == 0)
                    continue;
                httplib::Server& server = *endpoint->server;
                std::thread run([&server] { server.listen_after_bind(); });
                WaitUntilRunning(server);
                server.stop();
                run.join();
            }
            m_listEndpoints.clear();
            return false;
        }
    }

    // Every context knows every address before any site installs its pages.
    std::map<std::string, std::string> hosts;
    // Every port is known here, since all endpoints bind before any context is filled in; home is
    // left out of the site hosts.
    for (const auto& endpoint : m_listEndpoints)
        if (endpoint->strKey != kHomeSiteKey)
            hosts[endpoint->strKey] = std::string(kLoopback) + ":" + std::to_string(endpoint->context.m_nPort);
    const std::string homeSite = "http://" + std::string(kLoopback) + ":" + std::to_string(HomePort());
    for (const auto& endpoint : m_listEndpoints) {
        SiteContext& c = endpoint->context;
        c.m_strSite = endpoint->strKey;
        c.m_strHost = std::string(kLoopback) + ":" + std::to_string(c.m_nPort);
        c.m_strHomeSite = homeSite;
        c.m_pOffers = m_pOffers.get();
        c.m_pPriceShifts = &m_priceShifts;
        c.m_mapSiteHosts = hosts;
        c.m_bHuge = endpoint->faults.m_bHuge;
        c.m_bLayout = endpoint->faults.m_bLayout;
        if (endpoint->faults.m_bChallenge) {
            const SiteInfo* site = FindSite(endpoint->strKey);
            endpoint->challenge = CChallenge::Make(
                site ? site->m_szSlug : "site", endpoint->faults.m_nStatus > 0 ? endpoint->faults.m_nStatus : 200);
            c.m_pChallenge = &endpoint->challenge;
        }
        // Lets page code see that shutdown has begun.
        c.m_fnStopping = [this] { return m_stop.IsRaised(); };
    }

    // Set before any thread starts, so Stop and the destructor join whatever did start.
    m_bStarted = true;
    for (const auto& endpoint : m_listEndpoints) {
        Endpoint* ep = endpoint.get();
        if (ep->server) {
            Install(*ep);
            ep->thread = std::thread([ep] { ep->server->listen_after_bind(); });
        } else {
            ep->thread = std::thread([this, ep] { RunResetListener(*ep); });
        }
    }
    // The sockets already listen (connections wait in the backlog); wait
    // for the accept loops too, so the first request is served at once.
    for (const auto& endpoint : m_listEndpoints)
        if (endpoint->server)
            WaitUntilRunning(*endpoint->server);
    return true;
}

void CSiteSimulator::Stop()
{
    if (!m_bStarted)
        return;
    // Raised first, so handlers waiting in a latency or hang return and the server threads can
    // finish before the joins.
    m_stop.Raise();
    for (const auto& endpoint : m_listEndpoints)
        if (endpoint->server)
            endpoint->server->stop();
    for (const auto& endpoint : m_listEndpoints) {
        if (endpoint->thread.joinable())
            endpoint->thread.join();
        if (endpoint->nRawSocket >= 0) {
            close(endpoint->nRawSocket);
            endpoint->nRawSocket = -1;
        }
    }
    m_bStarted = false;
}

// 0 before the first Start.
int CSiteSimulator::HomePort() const { return m_listEndpoints.empty() ? 0 : m_listEndpoints.front()->context.m_nPort; }

// 0 for the home key or for a key that has no endpoint.
int CSiteSimulator::SitePort(const std::string& site) const
{
    for (const auto& endpoint : m_listEndpoints)
        if (endpoint->strKey == site && site != kHomeSiteKey)
            return endpoint->context.m_nPort;
    return 0;
}

std::map<std::string, std::string> CSiteSimulator::HostSettings() const
{
    // The settings helper asks by registry index, which is mapped to the site key and then to its
    // port.
    return HostSettingsFor(
        kLoopback, HomePort(), [this](size_t site) { return SitePort(SiteRegistry().at(site).m_szKey); });
}

std::string CSiteSimulator::SettingsLines() const
{
    std::string lines;
    for (const auto& [key, value] : HostSettings())
        lines += key + "=" + value + "\n";
    return lines;
}

std::string CSiteSimulator::ManifestJson() const
{
    // ordered_json keeps insertion order, so the sites appear in plan order under their UTF-8
    // names.
    nlohmann::ordered_json manifest;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const auto& [key, value] : HostSettings())
        settings[key] = value;
    nlohmann::ordered_json sites = nlohmann::ordered_json::object();
    for (const std::string& site : SitePlanOrder())
        sites[Utf8FromGbk(site)] = SitePort(site);
    manifest["settings"] = settings;
    manifest["sites"] = sites;
    manifest["home"] = HomePort();
    return manifest.dump(2);
}

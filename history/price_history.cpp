// SPDX-License-Identifier: GPL-3.0-or-later
#include "price_history.h"

#include "history_schema.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"
#include "platform/status.h"
#include "records/price_rule.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string U(const std::string& gbk) { return Utf8FromGbk(gbk); }

std::string G(const std::string& utf8) { return GbkFromUtf8(utf8); }

std::string CompactStamp(int64_t seconds)
{
    const std::string iso = IsoUtc(seconds);
    std::string stamp;
    for (char c : iso)
        if (c != '-' && c != ':')
            stamp.push_back(c);
    return stamp;
}

// Renames the file and the WAL and shared-memory files beside it, keeping
// them a pair under the new name, the database's in `*aside`. A failure's
// message is the system's reason alone: the notice names the file itself.
Status MoveAside(const std::string& path, int64_t now, std::string* aside)
{
    std::string target = path + ".damaged-" + CompactStamp(now);
    for (int n = 2; fs::exists(target) || fs::exists(target + "-wal"); ++n)
        target = path + ".damaged-" + CompactStamp(now) + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec && fs::exists(path))
        return { StatusCode::Failed, ec.message() };
    for (const char* suffix : { "-wal", "-shm" }) {
        std::error_code ignored;
        if (fs::exists(path + suffix))
            fs::rename(path + suffix, target + suffix, ignored);
    }
    *aside = target;
    return Status::Ok();
}

// The offers table's columns, in the field table's order: every field is a
// column of its own name, and the price is stored as a number.
bool IsPrice(const COfferField& field) { return field.m_pMember == &CTicketInfo::m_strPrice; }

std::string OfferColumns(const char* prefix)
{
    std::string columns;
    for (const COfferField& field : kOfferFields)
        columns += std::string(columns.empty() ? "" : ", ") + prefix + field.m_szColumn;
    return columns;
}

std::string OfferInsertSql()
{
    std::string values = "?";
    for (size_t i = 0; i < std::size(kOfferFields); ++i)
        values += ", ?";
    return "INSERT INTO offers (answer_id, " + OfferColumns("") + ") VALUES (" + values + ")";
}

void QuickCheck(CSqliteDb& db)
{
    CStatement check(db, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok")
        throw CSqliteError(SQLITE_CORRUPT, "the integrity check failed: " + check.Text(0));
}

void OpenChecked(CSqliteDb& db, const std::string& path)
{
    db.Open(path);
    db.Exec("PRAGMA journal_mode = WAL");
    // Each answer is committed as it arrives; a power cut may lose the last
    // one, but never breaks the file.
    db.Exec("PRAGMA synchronous = NORMAL");
    QuickCheck(db);
    MigrateHistory(db);
}

// The folder of the history: its WAL and the WAL's shared memory are files beside it.
fs::path FolderOf(const std::string& path)
{
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Why this user can never write the history: the file or its folder may not
// be written, or lie on a read-only file system; "" when both may (a missing
// file counts by its folder). UTF-8.
std::string ReadOnlyReason(const std::string& path)
{
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return std::string("the file cannot be written: ") + std::strerror(errno);
    if (::access(FolderOf(path).c_str(), W_OK) != 0 && errno != ENOENT)
        return std::string("its folder cannot be written: ") + std::strerror(errno);
    return "";
}

// True when changes may wait in a WAL beside the file: a reader that ignores
// the WAL would miss them.
bool HasWalContent(const std::string& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

std::string NewerProgramNotice(const std::string& path, const std::string& what)
{
    return "无法使用价格历史，本次搜索不记录价格历史：" + GbkFromUtf8(path) + " (" + GbkFromUtf8(what) + ")";
}

} // namespace

std::string IsoUtc(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string SiteOfOffer(const CTicketInfo& offer)
{
    return offer.m_strAgent.empty() ? offer.m_strCompany : offer.m_strAgent;
}

std::optional<int64_t> PriceOfOffer(const CTicketInfo& offer) { return PriceValue(offer.m_strPrice); }

HistoryFault ClassifyHistoryError(const CSqliteError& error)
{
    if (error.m_nCode == SQLITE_CORRUPT || error.m_nCode == SQLITE_NOTADB)
        return HistoryFault::kDamaged;
    // SQLite says SQLITE_FULL only for the database and its WAL; growing the
    // shared-memory file on a full disk is an I/O error whose errno tells.
    if (error.m_nCode == SQLITE_FULL || error.m_nSystemErrno == ENOSPC || error.m_nSystemErrno == EDQUOT)
        return HistoryFault::kDiskFull;
    if (error.m_nCode == SQLITE_BUSY || error.m_nCode == SQLITE_LOCKED)
        return HistoryFault::kBusy;
    return HistoryFault::kCannotWrite;
}

std::string HistoryFaultNotice(HistoryFault fault, const std::string& path, const std::string& detail)
{
    switch (fault) {
    case HistoryFault::kNone:
        return "";
    case HistoryFault::kDiskFull:
        return "磁盘已满，价格历史暂不记录 (" + GbkFromUtf8(path) + ")";
    case HistoryFault::kBusy:
        return "价格历史正被另一个程序占用，暂不记录 (" + GbkFromUtf8(path) + ")";
    case HistoryFault::kReadOnly:
        return "价格历史是只读的，已有的价格历史照常显示，新的搜索不会记录：" + GbkFromUtf8(path) + " ("
            + GbkFromUtf8(detail) + ")";
    case HistoryFault::kDamaged:
        return "价格历史文件已损坏，且无法新建价格历史，暂不记录：" + GbkFromUtf8(path) + " (" + GbkFromUtf8(detail)
            + ")";
    case HistoryFault::kCannotWrite:
        break;
    }
    return "价格历史暂时无法写入，暂不记录：" + GbkFromUtf8(path) + " (" + GbkFromUtf8(detail) + ")";
}

bool CPriceHistory::Open(const std::string& path, int64_t now, std::string* notice)
{
    Close();
    m_openFault = HistoryFault::kNone;
    m_bHasComplete = true;
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // A history the user may not write is only read: opening it for writing
    // would fail on its WAL and pass for a fault that goes away.
    if (const std::string why = ReadOnlyReason(path); !why.empty()) {
        m_openFault = HistoryFault::kReadOnly;
        *notice = HistoryFaultNotice(HistoryFault::kReadOnly, path, why);
        return OpenForReading(path);
    }
    try {
        OpenChecked(m_db, path);
        m_bWritable = true;
        return true;
    } catch (const CSqliteError& e) {
        m_db.Close();
        const HistoryFault fault = ClassifyHistoryError(e);
        if (fault != HistoryFault::kDamaged || !fs::exists(path)) {
            // Nothing wrong with the file: keep it, and keep it readable.
            m_openFault = fault;
            *notice = HistoryFaultNotice(fault, path, e.what());
            return OpenForReading(path);
        }
        std::string aside;
        if (const Status moved = MoveAside(path, now, &aside); !moved) {
            m_openFault = HistoryFault::kDamaged;
            *notice = "价格历史文件已损坏且无法移开，本次搜索不记录价格历史：" + GbkFromUtf8(path) + " ("
                + GbkFromUtf8(moved.Message()) + ")";
            return false;
        }
        try {
            OpenChecked(m_db, path);
            m_bWritable = true;
            *notice = "价格历史文件已损坏，已改名保存为 " + GbkFromUtf8(aside) + "，并新建了价格历史。";
            return true;
        } catch (const CSqliteError& again) {
            m_db.Close();
            m_openFault = ClassifyHistoryError(again);
            *notice = HistoryFaultNotice(m_openFault, path, again.what());
            return false;
        } catch (const std::exception& again) {
            m_db.Close();
            m_openFault = HistoryFault::kCannotWrite;
            *notice = NewerProgramNotice(path, again.what());
            return false;
        }
    } catch (const std::exception& e) {
        // Written by a newer program: nothing wrong with it, leave it alone.
        m_db.Close();
        m_openFault = HistoryFault::kCannotWrite;
        *notice = NewerProgramNotice(path, e.what());
        return false;
    }
}

bool CPriceHistory::OpenForReading(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    auto read = [&](bool immutable) {
        if (immutable)
            m_db.OpenImmutable(path);
        else
            m_db.OpenReadOnly(path);
        QuickCheck(m_db);
        const int version = HistoryVersionOf(m_db);
        // An empty file, or one of a newer program: nothing this can read.
        if (version < 1 || version > CurrentHistoryVersion()) {
            m_db.Close();
            return false;
        }
        m_bHasComplete = version >= kCompleteColumnVersion;
        return true;
    };
    try {
        return read(false);
    } catch (const CSqliteError&) {
        m_db.Close();
    }
    // A WAL needs its shared memory beside it, which a read-only folder
    // cannot hold. Where no WAL holds changes, the file alone is the whole
    // history: it is read as it lies, without locks or journal.
    if (::access(FolderOf(path).c_str(), W_OK) == 0 || HasWalContent(path))
        return false;
    try {
        return read(true);
    } catch (const CSqliteError&) {
        m_db.Close();
        return false;
    }
}

void CPriceHistory::Close()
{
    if (CanWrite())
        Checkpoint();
    m_db.Close();
    m_bWritable = false;
}

void CPriceHistory::Checkpoint()
{
    if (!CanWrite())
        return;
    // TRUNCATE leaves an empty WAL, so a nearly full disk gets its space
    // back. Without waiting: where another program reads or writes the file
    // it folds back what it can and leaves the rest for the next writer,
    // rather than hold up the window.
    sqlite3_busy_timeout(m_db.Handle(), 0);
    sqlite3_wal_checkpoint_v2(m_db.Handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(m_db.Handle(), kBusyTimeoutMs);
}

int64_t CPriceHistory::AddSearch(const CFarewiseInfo& r, int64_t searchedAt)
{
    // Unfinished until MarkComplete: a search killed half-way stays so.
    CStatement insert(m_db,
        "INSERT INTO searches (searched_at, dep_city, arr_city, dep_code, arr_code, date, sites, complete) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    insert.Bind(1, searchedAt)
        .Bind(2, U(r.m_strDepCity))
        .Bind(3, U(r.m_strArrCity))
        .Bind(4, U(r.m_strDepCode))
        .Bind(5, U(r.m_strArrCode))
        .Bind(6, U(r.m_strDate))
        .Bind(7, U(r.m_strSites))
        .Run();
    return m_db.LastInsertId();
}

void CPriceHistory::MarkComplete(int64_t searchId)
{
    CStatement update(m_db, "UPDATE searches SET complete = 1 WHERE id = ?");
    update.Bind(1, searchId).Run();
}

void CPriceHistory::AddAnswer(int64_t searchId, const std::string& site, const CSiteOutcome& outcome,
    const std::vector<CTicketInfo>& offers, int64_t answeredAt)
{
    std::optional<int64_t> lowest, agentLowest;
    for (const CTicketInfo& o : offers) {
        const auto price = PriceOfOffer(o);
        auto& slot = o.m_strAgent.empty() ? lowest : agentLowest;
        if (price && (!slot || *price < *slot))
            slot = price;
    }
    CTransaction transaction(m_db);
    CStatement answerRow(m_db,
        "INSERT INTO answers (search_id, site, answered_at, state, offers, min_price, "
        "agent_min_price, seconds, detail) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    answerRow.Bind(1, searchId)
        .Bind(2, U(site))
        .Bind(3, answeredAt)
        .Bind(4, std::string(SiteStateName(outcome.m_nState)))
        .Bind(5, static_cast<int64_t>(offers.size()))
        .Bind(6, lowest)
        .Bind(7, agentLowest)
        .Bind(8, outcome.m_dSeconds)
        .Bind(9, U(outcome.m_strDetail))
        .Run();
    const int64_t answerId = m_db.LastInsertId();
    static const std::string insertSql = OfferInsertSql();
    CStatement offerRow(m_db, insertSql.c_str());
    for (const CTicketInfo& o : offers) {
        offerRow.Bind(1, answerId);
        int index = 2;
        for (const COfferField& field : kOfferFields) {
            // A price the rule does not read is stored as no price.
            if (IsPrice(field))
                offerRow.Bind(index++, PriceOfOffer(o).value_or(0));
            else
                offerRow.Bind(index++, U(o.*field.m_pMember));
        }
        offerRow.Run();
    }
    transaction.Commit();
}

namespace {

// Whether a search's site text ("ALL", or keys each followed by "&") names an
// airline's own site. Text that names no known site is taken as asking them:
// only a search known to ask agents alone is marked so.
bool AsksAirlineSites(const std::string& sites)
{
    bool known = false;
    size_t start = 0;
    while (start < sites.size()) {
        size_t end = sites.find('&', start);
        if (end == std::string::npos)
            end = sites.size();
        if (const SiteInfo* site = FindSite(sites.substr(start, end - start))) {
            known = true;
            if (!site->IsAgent())
                return true;
        }
        start = end + 1;
    }
    return !known;
}

using CalendarRows = std::vector<CCalendarDay>::const_iterator;

// The search of [first, end) (one date's searches, oldest first) whose price
// `price` is the lowest: finished searches first, as one that did not finish
// may miss the cheapest site; `considered` picks the searches that count.
template <typename Considered>
CalendarRows LowestOf(
    CalendarRows first, CalendarRows end, std::optional<int64_t> CCalendarDay::*price, Considered considered)
{
    CalendarRows best = end;
    for (bool finishedOnly : { true, false }) {
        for (CalendarRows it = first; it != end; ++it) {
            if (!considered(*it) || !(*it.*price) || (finishedOnly && !it->bComplete))
                continue;
            // Ties go to the newer search, whose age then shows.
            if (best == end || *(*it.*price) <= *(*best.*price))
                best = it;
        }
        if (best != end)
            return best;
    }
    return end;
}

CCalendarDay CalendarDayOf(CalendarRows first, CalendarRows end)
{
    const bool agentOnly = std::all_of(first, end, [](const CCalendarDay& row) { return row.bAgentOnly; });
    const auto airlineSearch = [](const CCalendarDay& row) { return !row.bAgentOnly; };
    const auto anySearch = [](const CCalendarDay&) { return true; };
    const CalendarRows air = LowestOf(first, end, &CCalendarDay::nMinPrice, airlineSearch);
    const CalendarRows agent = LowestOf(first, end, &CCalendarDay::nAgentMinPrice, anySearch);
    CalendarRows shown = air != end ? air : agent;
    if (shown == end) {
        // No price at all: the newest search tells why (a finished one
        // first, as above), of those that asked the airlines when any did.
        for (CalendarRows it = first; it != end; ++it)
            if ((agentOnly || !it->bAgentOnly) && (shown == end || it->bComplete || !shown->bComplete))
                shown = it;
    }
    CCalendarDay day = *shown;
    day.nMinPrice = air != end ? air->nMinPrice : std::nullopt;
    day.nAgentMinPrice = agent != end ? agent->nAgentMinPrice : std::nullopt;
    day.bAgentOnly = agentOnly;
    return day;
}

} // namespace

std::vector<CCalendarDay> CPriceHistory::SearchLows(
    const std::string& depCode, const std::string& arrCode, const std::string& from, const std::string& to)
{
    const std::string sql = std::string("SELECT s.date, s.searched_at, min(a.min_price), min(a.agent_min_price), ")
        + CompleteColumn()
        + ", count(a.id) > 0 AND count(a.id) = sum(a.state IN ('offers', 'none')), s.sites"
          " FROM searches s LEFT JOIN answers a ON a.search_id = s.id "
          "WHERE s.dep_code = ? AND s.arr_code = ? AND s.date BETWEEN ? AND ? "
          "GROUP BY s.id ORDER BY s.date, s.searched_at, s.id";
    CStatement q(m_db, sql.c_str());
    q.Bind(1, U(depCode)).Bind(2, U(arrCode)).Bind(3, U(from)).Bind(4, U(to));
    std::vector<CCalendarDay> rows;
    while (q.Step())
        rows.push_back({ G(q.Text(0)), q.OptionalInt(2), q.OptionalInt(3), q.Int(1), q.Int(4) != 0, q.Int(5) != 0,
            !AsksAirlineSites(G(q.Text(6))) });
    return rows;
}

std::vector<CCalendarDay> CPriceHistory::Calendar(
    const std::string& depCode, const std::string& arrCode, const std::string& from, const std::string& to)
{
    const std::vector<CCalendarDay> rows = SearchLows(depCode, arrCode, from, to);
    std::vector<CCalendarDay> days;
    for (size_t first = 0; first < rows.size();) {
        size_t end = first;
        while (end < rows.size() && rows[end].strDate == rows[first].strDate)
            ++end;
        days.push_back(CalendarDayOf(rows.begin() + first, rows.begin() + end));
        first = end;
    }
    return days;
}

std::vector<CGraphPoint> CPriceHistory::Graph(
    const std::string& depCode, const std::string& arrCode, const std::string& date)
{
    std::vector<CGraphPoint> points;
    for (const CCalendarDay& row : SearchLows(depCode, arrCode, date, date))
        points.push_back({ row.tSearchedAt, row.nMinPrice, row.nAgentMinPrice, row.bComplete });
    return points;
}

std::vector<CHistorySearch> CPriceHistory::Searches(const CHistoryFilter& filter)
{
    const std::string sql = std::string("SELECT s.id, s.searched_at, s.dep_city, s.arr_city, s.dep_code, s.arr_code, "
                                        "s.date, min(a.min_price), min(a.agent_min_price), ")
        + CompleteColumn()
        + " FROM searches s LEFT JOIN answers a ON a.search_id = s.id "
          "WHERE (?1 = '' OR s.dep_code = ?1) AND (?2 = '' OR s.arr_code = ?2) AND (?3 = '' OR s.date = ?3) "
          "GROUP BY s.id ORDER BY s.searched_at DESC, s.id DESC";
    CStatement q(m_db, sql.c_str());
    q.Bind(1, U(filter.strDepCode)).Bind(2, U(filter.strArrCode)).Bind(3, U(filter.strDate));
    std::vector<CHistorySearch> searches;
    while (q.Step()) {
        CHistorySearch s;
        s.nId = q.Int(0);
        s.tSearchedAt = q.Int(1);
        s.strDepCity = G(q.Text(2));
        s.strArrCity = G(q.Text(3));
        s.strDepCode = G(q.Text(4));
        s.strArrCode = G(q.Text(5));
        s.strDate = G(q.Text(6));
        s.nMinPrice = q.OptionalInt(7);
        s.nAgentMinPrice = q.OptionalInt(8);
        s.bComplete = q.Int(9) != 0;
        searches.push_back(std::move(s));
    }
    CStatement states(m_db, "SELECT site, state FROM answers WHERE search_id = ? ORDER BY id");
    for (CHistorySearch& s : searches) {
        states.Bind(1, s.nId);
        while (states.Step()) {
            const std::string site = G(states.Text(0));
            const std::string state = states.Text(1);
            auto it = std::find_if(
                s.siteStates.begin(), s.siteStates.end(), [&](const auto& entry) { return entry.first == site; });
            if (it == s.siteStates.end())
                s.siteStates.emplace_back(site, state);
            else if (it->second != "offers")
                // A repeated request (another airport of the city) may find
                // what the first did not; offers found once stay found.
                it->second = state;
        }
        states.Reset();
    }
    return searches;
}

std::vector<CHistoryOffer> CPriceHistory::OffersOf(int64_t searchId)
{
    static const std::string selectSql = "SELECT a.site, " + OfferColumns("o.")
        + " FROM answers a JOIN offers o ON o.answer_id = a.id WHERE a.search_id = ? ORDER BY a.id, o.rowid";
    CStatement q(m_db, selectSql.c_str());
    q.Bind(1, searchId);
    std::vector<CHistoryOffer> offers;
    while (q.Step()) {
        CHistoryOffer h;
        h.strSite = G(q.Text(0));
        int index = 1;
        for (const COfferField& field : kOfferFields) {
            h.offer.*field.m_pMember = IsPrice(field) ? std::to_string(q.Int(index)) : G(q.Text(index));
            ++index;
        }
        offers.push_back(std::move(h));
    }
    return offers;
}

CPriceVerdict JudgePrices(const std::vector<CGraphPoint>& points)
{
    auto lowestOf = [](const CGraphPoint& p) -> std::optional<int64_t> {
        if (p.nMinPrice && p.nAgentMinPrice)
            return std::min(*p.nMinPrice, *p.nAgentMinPrice);
        return p.nMinPrice ? p.nMinPrice : p.nAgentMinPrice;
    };
    CPriceVerdict verdict;
    if (points.empty())
        return verdict;
    verdict.nToday = lowestOf(points.back());
    std::vector<int64_t> earlier;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (auto p = lowestOf(points[i]))
            earlier.push_back(*p);
    verdict.nEarlierSearches = static_cast<int>(earlier.size());
    if (!earlier.empty()) {
        std::sort(earlier.begin(), earlier.end());
        verdict.nLowestBefore = earlier.front();
        const size_t n = earlier.size();
        verdict.dMedianBefore = n % 2
            ? static_cast<double>(earlier[n / 2])
            : (static_cast<double>(earlier[n / 2 - 1]) + static_cast<double>(earlier[n / 2])) / 2;
    }
    verdict.bLowestSeen = verdict.nToday && (!verdict.nLowestBefore || *verdict.nToday <= *verdict.nLowestBefore);
    return verdict;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "watches.h"

#include "platform/gbk.h"

#include <sqlite3.h>

// below, last_run and the lowest_* columns may be NULL for "none"; lowest_price alone decides
// whether the other lowest_* columns are read.
const char* const kWatchesSchemaStep = R"SQL(
CREATE TABLE watches (
  id               INTEGER PRIMARY KEY,
  dep_city         TEXT NOT NULL,
  arr_city         TEXT NOT NULL,
  dep_code         TEXT NOT NULL,
  arr_code         TEXT NOT NULL,
  date             TEXT NOT NULL,
  return_date      TEXT NOT NULL,
  sites            TEXT NOT NULL,
  below            INTEGER,
  created_at       INTEGER NOT NULL,
  last_run         INTEGER,
  expired          INTEGER NOT NULL DEFAULT 0,
  lowest_price     INTEGER,
  lowest_flight_no TEXT,
  lowest_site      TEXT,
  lowest_seen_at   INTEGER
);
)SQL";

// Old watches follow one date with every flight: the new columns' defaults
// say exactly that, and a lowest stored before had that one date.
const char* const kFlexibleWatchesSchemaStep = R"SQL(
ALTER TABLE watches ADD COLUMN date_to TEXT NOT NULL DEFAULT '';
ALTER TABLE watches ADD COLUMN flight TEXT NOT NULL DEFAULT '';
ALTER TABLE watches ADD COLUMN depart_after TEXT NOT NULL DEFAULT '';
ALTER TABLE watches ADD COLUMN depart_before TEXT NOT NULL DEFAULT '';
ALTER TABLE watches ADD COLUMN lowest_date TEXT;
)SQL";

namespace {

// The order here fixes the column indexes ReadWatch reads: 0 to 15 come from the first schema
// step, 16 to 20 from the flexible step. A new column is appended here and read at its index.
constexpr const char kColumns[]
    = "id, dep_city, arr_city, dep_code, arr_code, date, return_date, sites, below, created_at, last_run, expired, "
      "lowest_price, lowest_flight_no, lowest_site, lowest_seen_at, date_to, flight, depart_after, depart_before, "
      "lowest_date";

// Bind takes int64_t, so the long of a CWatchInfo limit is widened; empty stays empty and binds
// NULL.
std::optional<int64_t> Optional(const std::optional<long>& value)
{
    return value ? std::optional<int64_t>(*value) : std::nullopt;
}

CWatchInfo ReadWatch(const CStatement& row)
{
    CWatchInfo w;
    w.m_nId = row.Int(0);
    w.m_strDepCity = GbkFromUtf8(row.Text(1));
    w.m_strArrCity = GbkFromUtf8(row.Text(2));
    w.m_strDepCode = GbkFromUtf8(row.Text(3));
    w.m_strArrCode = GbkFromUtf8(row.Text(4));
    w.m_strDate = GbkFromUtf8(row.Text(5));
    w.m_strReturnDate = GbkFromUtf8(row.Text(6));
    w.m_strSites = GbkFromUtf8(row.Text(7));
    // A NULL limit leaves m_nBelow as CWatchInfo sets it by default.
    if (auto below = row.OptionalInt(8))
        w.m_nBelow = static_cast<long>(*below);
    w.m_tCreated = row.Int(9);
    w.m_tLastRun = row.OptionalInt(10);
    w.m_bExpired = row.Int(11) != 0;
    w.m_strDateTo = GbkFromUtf8(row.Text(16));
    w.m_strFlight = GbkFromUtf8(row.Text(17));
    w.m_strDepartAfter = GbkFromUtf8(row.Text(18));
    w.m_strDepartBefore = GbkFromUtf8(row.Text(19));
    // The lowest is read only when lowest_price is set. A NULL lowest_seen_at reads as 0.
    // lowest_date is NULL in rows stored before its column existed; it then reads as "", and the
    // lowest falls back to the watch's own date.
    if (auto price = row.OptionalInt(12)) {
        std::string day = GbkFromUtf8(row.Text(20));
        w.m_lowest = CWatchLowest { static_cast<long>(*price), GbkFromUtf8(row.Text(13)), GbkFromUtf8(row.Text(14)),
            row.OptionalInt(15).value_or(0), day.empty() ? w.m_strDate : day };
    }
    return w;
}

} // namespace

int64_t CWatchStore::Add(const CWatchInfo& w)
{
    // last_run, expired and the lowest_* columns are left out, so a new watch starts never run,
    // not expired and with no lowest.
    CStatement insert(m_db,
        "INSERT INTO watches (dep_city, arr_city, dep_code, arr_code, date, return_date, sites, "
        "below, created_at, date_to, flight, depart_after, depart_before) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, Utf8FromGbk(w.m_strDepCity))
        .Bind(2, Utf8FromGbk(w.m_strArrCity))
        .Bind(3, Utf8FromGbk(w.m_strDepCode))
        .Bind(4, Utf8FromGbk(w.m_strArrCode))
        .Bind(5, Utf8FromGbk(w.m_strDate))
        .Bind(6, Utf8FromGbk(w.m_strReturnDate))
        .Bind(7, Utf8FromGbk(w.m_strSites))
        .Bind(8, Optional(w.m_nBelow))
        .Bind(9, w.m_tCreated)
        .Bind(10, Utf8FromGbk(w.m_strDateTo))
        .Bind(11, Utf8FromGbk(w.m_strFlight))
        .Bind(12, Utf8FromGbk(w.m_strDepartAfter))
        .Bind(13, Utf8FromGbk(w.m_strDepartBefore))
        .Run();
    // id is INTEGER PRIMARY KEY, so the row id of the insert is the new watch's id.
    return m_db.LastInsertId();
}

std::vector<CWatchInfo> CWatchStore::List()
{
    // Ordering by id lists watches in the order they were added.
    CStatement select(m_db, (std::string("SELECT ") + kColumns + " FROM watches ORDER BY id").c_str());
    std::vector<CWatchInfo> watches;
    while (select.Step())
        watches.push_back(ReadWatch(select));
    return watches;
}

std::optional<CWatchInfo> CWatchStore::Find(int64_t id)
{
    CStatement select(m_db, (std::string("SELECT ") + kColumns + " FROM watches WHERE id = ?").c_str());
    select.Bind(1, id);
    if (!select.Step())
        return std::nullopt;
    return ReadWatch(select);
}

bool CWatchStore::Remove(int64_t id)
{
    CStatement remove(m_db, "DELETE FROM watches WHERE id = ?");
    remove.Bind(1, id).Run();
    // sqlite3_changes counts the rows the last statement on this connection deleted: 0 for an
    // unknown id, so false.
    return sqlite3_changes(m_db.Handle()) > 0;
}

void CWatchStore::SaveRun(const CWatchInfo& w)
{
    CStatement update(m_db,
        "UPDATE watches SET last_run = ?, expired = ?, lowest_price = ?, lowest_flight_no = ?, "
        "lowest_site = ?, lowest_seen_at = ?, lowest_date = ? WHERE id = ?");
    // Only the run's state is written; the route, dates and filters stay as Add stored them.
    update.Bind(1, w.m_tLastRun).Bind(2, static_cast<int64_t>(w.m_bExpired ? 1 : 0));
    if (w.m_lowest)
        update.Bind(3, static_cast<int64_t>(w.m_lowest->m_nPrice))
            .Bind(4, Utf8FromGbk(w.m_lowest->m_strFlightNo))
            .Bind(5, Utf8FromGbk(w.m_lowest->m_strSite))
            .Bind(6, w.m_lowest->m_tSeenAt)
            .Bind(7, Utf8FromGbk(w.m_lowest->m_strDate));
    else
        update.BindNull(3).BindNull(4).BindNull(5).BindNull(6).BindNull(7);
    update.Bind(8, w.m_nId).Run();
}

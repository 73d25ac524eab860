// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_schema.h"

#include "watches.h"

#include <iterator>

namespace {

// Texts are UTF-8; prices whole yuan; times seconds since 1970 (UTC).
const char* const kSteps[] = {
    // 1: a search record per searched date, one row per site answer with its
    // lowest prices (so the calendar and the graph never scan the offers),
    // and the offers of each answer.
    R"SQL(
CREATE TABLE searches (
  id          INTEGER PRIMARY KEY,
  searched_at INTEGER NOT NULL,
  dep_city    TEXT NOT NULL,
  arr_city    TEXT NOT NULL,
  dep_code    TEXT NOT NULL,
  arr_code    TEXT NOT NULL,
  date        TEXT NOT NULL,
  sites       TEXT NOT NULL
);
CREATE INDEX searches_by_route ON searches (dep_code, arr_code, date, searched_at);
CREATE TABLE answers (
  id              INTEGER PRIMARY KEY,
  search_id       INTEGER NOT NULL REFERENCES searches (id),
  site            TEXT NOT NULL,
  answered_at     INTEGER NOT NULL,
  state           TEXT NOT NULL,
  offers          INTEGER NOT NULL,
  min_price       INTEGER,
  agent_min_price INTEGER
);
CREATE INDEX answers_by_search ON answers (search_id);
CREATE TABLE offers (
  answer_id  INTEGER NOT NULL REFERENCES answers (id),
  flight_no  TEXT NOT NULL,
  plane_type TEXT NOT NULL,
  company    TEXT NOT NULL,
  dep_time   TEXT NOT NULL,
  arr_time   TEXT NOT NULL,
  dep_code   TEXT NOT NULL,
  arr_code   TEXT NOT NULL,
  dep_place  TEXT NOT NULL,
  arr_place  TEXT NOT NULL,
  date       TEXT NOT NULL,
  agent      TEXT NOT NULL,
  remark     TEXT NOT NULL,
  price      INTEGER NOT NULL
);
CREATE INDEX offers_by_answer ON offers (answer_id);
)SQL",
    // 2: how long a site took and why it failed.
    R"SQL(
ALTER TABLE answers ADD COLUMN seconds REAL NOT NULL DEFAULT 0;
ALTER TABLE answers ADD COLUMN detail TEXT NOT NULL DEFAULT '';
)SQL",
    // 3: the watched trips.
    kWatchesSchemaStep,
    // 4: whether a search finished. Searches stored before could not say;
    // they were shown as finished and stay so.
    R"SQL(
ALTER TABLE searches ADD COLUMN complete INTEGER NOT NULL DEFAULT 1;
)SQL",
    // 5: watches over a range of days, of one flight or a departure window.
    kFlexibleWatchesSchemaStep,
};

} // namespace

int CurrentHistoryVersion() { return static_cast<int>(std::size(kSteps)); }

int HistoryVersionOf(CSqliteDb& db)
{
    CStatement exists(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
    exists.Step();
    if (exists.Int(0) == 0)
        return 0;
    CStatement version(db, "SELECT max(version) FROM schema_version");
    return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

void MigrateHistory(CSqliteDb& db, int target)
{
    if (target <= 0)
        target = CurrentHistoryVersion();
    db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied_at INTEGER NOT NULL)");
    const int version = HistoryVersionOf(db);
    if (version > CurrentHistoryVersion())
        throw std::runtime_error(
            "the price history was written by a newer Farewise (schema version " + std::to_string(version) + ")");
    for (int step = version + 1; step <= target; ++step) {
        CTransaction transaction(db);
        db.Exec(kSteps[step - 1]);
        CStatement record(db, "INSERT INTO schema_version (version, applied_at) VALUES (?, strftime('%s', 'now'))");
        record.Bind(1, static_cast<int64_t>(step)).Run();
        transaction.Commit();
    }
}

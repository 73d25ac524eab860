// SPDX-License-Identifier: GPL-3.0-or-later
// The watched trips, kept in the price history's database beside the searches
// their runs store. Text in and out is GBK; the file holds UTF-8.
#pragma once
#include "records/watch_info.h"
#include "sqlite_db.h"

#include <optional>
#include <vector>

// The schema step that adds the watches table.
extern const char* const kWatchesSchemaStep;
// The step that lets a watch follow a range of days, one flight or a
// departure window, and remember the day of its lowest price.
extern const char* const kFlexibleWatchesSchemaStep;

class CWatchStore {
public:
    explicit CWatchStore(CSqliteDb& db)
        : m_db(db)
    {
    }

    // Stores a new watch; returns its id.
    int64_t Add(const CWatchInfo& watch);
    // Every watch, oldest first.
    std::vector<CWatchInfo> List();
    std::optional<CWatchInfo> Find(int64_t id);
    // False when there was no such watch.
    bool Remove(int64_t id);
    // What a run changes: its time, the lowest seen, and whether it expired.
    // A watch removed meanwhile stays removed.
    void SaveRun(const CWatchInfo& watch);

private:
    CSqliteDb& m_db;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// The price history's tables and the steps that bring a file of any earlier
// version to the current one. A step, once released, is never edited: a
// change of schema is a new step at the end.
#pragma once
#include "sqlite_db.h"

// The first version whose searches say whether they finished.
inline constexpr int kCompleteColumnVersion = 4;
// The version a file has after MigrateHistory.
int CurrentHistoryVersion();
// The version recorded in the file; 0 for a new, empty file.
int HistoryVersionOf(CSqliteDb& db);
// Runs every step above the file's version (each in its own transaction) up
// to `target` (default: the current version). Throws CSqliteError; a file
// from a newer program throws std::runtime_error and is left as it is.
void MigrateHistory(CSqliteDb& db, int target = 0);

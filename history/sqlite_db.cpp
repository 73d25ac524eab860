// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_db.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

// Builds the error from the connection's own last message when there is a connection, else from
// SQLite's generic text for the code. Extended result codes are switched on, so `rc & 0xff`
// reduces them to the primary code: SQLITE_IOERR_WRITE, 778, becomes 10, SQLITE_IOERR.
[[noreturn]] void Throw(sqlite3* db, int rc, const std::string& context)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw CSqliteError(
        rc & 0xff, context + ": " + (message ? message : sqlite3_errstr(rc)), db ? sqlite3_system_errno(db) : 0);
}

sqlite3* OpenWith(const std::string& name, int flags, const std::string& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails. The message and errno are
        // copied from it before sqlite3_close frees it, and closing it here keeps the failed
        // handle from leaking.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        const int systemErrno = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        throw CSqliteError(rc & 0xff, "cannot open " + path + ": " + message, systemErrno);
    }
    // A window and a command line may write at the same time.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Extended codes keep the system errno and finer detail; Throw, Exec and OpenWith still mask
    // to the primary code for callers.
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// A file name as a URI path: only the characters that would end the path or
// start an escape are escaped.
std::string UriPath(const std::string& path)
{
    // For example, "a%b?c" becomes "file:a%25b%3Fc", so the query added after it is never read as
    // part of the name.
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            // Four bytes hold "%XX" and its terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

} // namespace

CSqliteDb::~CSqliteDb() { Close(); }

void CSqliteDb::Open(const std::string& path)
{
    // Any earlier connection is closed first. If the open throws, the handle stays null and
    // IsOpen() is false.
    Close();
    m_pDb = OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, path);
}

void CSqliteDb::OpenReadOnly(const std::string& path)
{
    Close();
    // readonly_shm: when the shared-memory file cannot be made or written,
    // the WAL is read into memory instead.
    m_pDb = OpenWith(UriPath(path) + "?mode=ro&readonly_shm=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, path);
}

void CSqliteDb::OpenImmutable(const std::string& path)
{
    Close();
    m_pDb = OpenWith(UriPath(path) + "?mode=ro&immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, path);
}

void CSqliteDb::Close()
{
    // sqlite3_close_v2 defers the real close until every statement still prepared on the
    // connection is finalized.
    if (m_pDb)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

void CSqliteDb::Exec(const std::string& sql)
{
    char* error = nullptr;
    // sqlite3_exec runs every statement in the string in turn, as a schema step made of several
    // ALTERs needs.
    const int rc = sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw CSqliteError(rc & 0xff, message, sqlite3_system_errno(m_pDb));
    }
}

int64_t CSqliteDb::LastInsertId() const { return sqlite3_last_insert_rowid(m_pDb); }

CStatement::CStatement(const CSqliteDb& db, const char* sql)
    : m_pDb(db.Handle())
{
    Check(sqlite3_prepare_v2(m_pDb, sql, -1, &m_pStmt, nullptr));
}

CStatement::~CStatement() { sqlite3_finalize(m_pStmt); }

void CStatement::Check(int rc) const
{
    // Step passes sqlite3_step's result through here, so ROW and DONE count as success alongside
    // OK.
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        Throw(m_pDb, rc, "history database");
}

CStatement& CStatement::Bind(int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as a converted string may
    // die right after the call.
    Check(sqlite3_bind_text(m_pStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

CStatement& CStatement::Bind(int index, int64_t value)
{
    Check(sqlite3_bind_int64(m_pStmt, index, value));
    return *this;
}

CStatement& CStatement::Bind(int index, double value)
{
    Check(sqlite3_bind_double(m_pStmt, index, value));
    return *this;
}

CStatement& CStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(m_pStmt, index));
    return *this;
}

CStatement& CStatement::Bind(int index, const std::optional<int64_t>& value)
{
    return value ? Bind(index, *value) : BindNull(index);
}

bool CStatement::Step()
{
    const int rc = sqlite3_step(m_pStmt);
    Check(rc);
    return rc == SQLITE_ROW;
}

void CStatement::Run()
{
    // Drains the statement, then resets it and clears its parameters, so the same statement can be
    // bound and run again.
    while (Step()) { }
    Reset();
}

void CStatement::Reset()
{
    sqlite3_reset(m_pStmt);
    sqlite3_clear_bindings(m_pStmt);
}

std::string CStatement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, column));
    // A NULL column gives an empty string. The byte count keeps the full length, embedded zero
    // bytes included.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column))) : std::string();
}

int64_t CStatement::Int(int column) const { return sqlite3_column_int64(m_pStmt, column); }

double CStatement::Real(int column) const { return sqlite3_column_double(m_pStmt, column); }

std::optional<int64_t> CStatement::OptionalInt(int column) const
{
    if (sqlite3_column_type(m_pStmt, column) == SQLITE_NULL)
        return std::nullopt;
    // SQLite reads NULL as 0 in Int, so this is the only accessor that tells NULL from zero.
    return Int(column);
}

CTransaction::CTransaction(CSqliteDb& db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at the start, so another writer is waited for (up to
    // kBusyTimeoutMs) or reported here, not halfway through.
    m_db.Exec("BEGIN IMMEDIATE");
}

CTransaction::~CTransaction()
{
    if (!m_bDone) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (const CSqliteError&) {
            // Nothing more to undo: the connection already rolled back.
        }
    }
}

void CTransaction::Commit()
{
    // m_bDone is set only after COMMIT succeeds; a failed COMMIT leaves the destructor to roll
    // back.
    m_db.Exec("COMMIT");
    m_bDone = true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_db.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void Throw(sqlite3* db, int rc, const std::string& context)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw CSqliteError(rc & 0xff, context + ": " + (message ? message : sqlite3_errstr(rc)));
}

} // namespace

CSqliteDb::~CSqliteDb() { Close(); }

void CSqliteDb::Open(const std::string& path)
{
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw CSqliteError(rc & 0xff, "cannot open " + path + ": " + message);
    }
    m_pDb = db;
    // A window and a command line may write at the same time.
    sqlite3_busy_timeout(m_pDb, 5000);
    sqlite3_extended_result_codes(m_pDb, 1);
}

void CSqliteDb::Close()
{
    if (m_pDb)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

void CSqliteDb::Exec(const std::string& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw CSqliteError(rc & 0xff, message);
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
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        Throw(m_pDb, rc, "history database");
}

CStatement& CStatement::Bind(int index, const std::string& text)
{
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
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_pStmt, column))) : std::string();
}

int64_t CStatement::Int(int column) const { return sqlite3_column_int64(m_pStmt, column); }

double CStatement::Real(int column) const { return sqlite3_column_double(m_pStmt, column); }

std::optional<int64_t> CStatement::OptionalInt(int column) const
{
    if (sqlite3_column_type(m_pStmt, column) == SQLITE_NULL)
        return std::nullopt;
    return Int(column);
}

CTransaction::CTransaction(CSqliteDb& db)
    : m_db(db)
{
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
    m_db.Exec("COMMIT");
    m_bDone = true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A thin hold on libsqlite3: an open database and its prepared statements.
// Values only ever reach SQL through bound parameters.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;

// How long a statement waits for another program's write to end.
inline constexpr int kBusyTimeoutMs = 5000;
struct sqlite3_stmt;

// A failed SQLite call; code is SQLite's primary result code, systemErrno the
// operating system's errno of the call that failed (0 when none is known).
class CSqliteError : public std::runtime_error {
public:
    CSqliteError(int code, const std::string& what, int systemErrno = 0)
        : std::runtime_error(what)
        , m_nCode(code)
        , m_nSystemErrno(systemErrno)
    {
    }
    int m_nCode;
    int m_nSystemErrno;
};

class CSqliteDb {
public:
    CSqliteDb() = default;
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;

    // Opens (creating when missing) the file; throws CSqliteError.
    void Open(const std::string& path);
    // Opens an existing file for reading only, also where the WAL's
    // shared-memory file cannot be made (a full disk); throws CSqliteError.
    void OpenReadOnly(const std::string& path);
    // Opens an existing file that nothing can change while it is open (its
    // folder and file system read-only): no lock, no WAL, no journal is used
    // or made. Throws CSqliteError.
    void OpenImmutable(const std::string& path);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }
    // Runs statements that take no parameters (schema, pragmas).
    void Exec(const std::string& sql);
    int64_t LastInsertId() const;
    sqlite3* Handle() const { return m_pDb; }

private:
    sqlite3* m_pDb = nullptr;
};

class CStatement {
public:
    CStatement(const CSqliteDb& db, const char* sql);
    ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    // Parameters count from 1, as in SQL.
    CStatement& Bind(int index, const std::string& text);
    CStatement& Bind(int index, int64_t value);
    CStatement& Bind(int index, double value);
    CStatement& BindNull(int index);
    CStatement& Bind(int index, const std::optional<int64_t>& value);
    // True while a row is ready; false when done.
    bool Step();
    // For statements that return no rows.
    void Run();
    void Reset();

    std::string Text(int column) const;
    int64_t Int(int column) const;
    double Real(int column) const;
    std::optional<int64_t> OptionalInt(int column) const;

private:
    void Check(int rc) const;
    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without Commit.
class CTransaction {
public:
    explicit CTransaction(CSqliteDb& db);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    void Commit();

private:
    CSqliteDb& m_db;
    bool m_bDone = false;
};

// What the SQLite engines share: statements finalised by their owner, a
// column's text, the connection of the results' tables, on one of its own
// beside the snapshot store's, and the snapshot store's connection kept for
// the watch, whose tables are on it.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "cli/store/database.h"
#include "cli/store/schema.h"

namespace qodds::sqlite {

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s_); }

    void Reset(sqlite3_stmt* s) {
        sqlite3_finalize(s_);
        s_ = s;
    }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Binds a race's key (course, meeting, day, race, race_date) to the
// statement's first five parameters; the row outlives the step.
void BindRaceKey(sqlite3_stmt* s, const db::RaceRow& r);
// The text is bound where it lies: a row that ends with the call cannot be.
void BindRaceKey(sqlite3_stmt* s, db::RaceRow&& r) = delete;

// The column's text; empty for NULL.
std::string Text(sqlite3_stmt* s, int column);

// A connection to a file that is there, waiting up to busyMs for another
// writer, rolled back when it is closed within a transaction. Throws
// DbError with `shown` when it cannot open the file.
class Session {
public:
    Session(const std::string& path, std::string shown, int busyMs);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { Close(); }

protected:
    void Close();
    [[noreturn]] void Fail(const std::string& doing) const;
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql, unsigned flags = 0);
    // Whether the file holds the table.
    bool HasTable(const char* table);
    // schema_version of the version table `meta`; empty for none.
    std::string SchemaVersion(const char* meta);

    std::string shown_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
};

// The snapshot store's connection kept from one write transaction to the
// next, for a program that stores file after file (the watch): the file is
// opened, and its statements prepared, once and not for every file, and
// what that program keeps beside the snapshots goes in the same
// transaction. Between transactions it holds no lock: other programs write
// as they would beside any run.
class KeptDb : public SnapshotDb {
public:
    // Begins the next write transaction, with the settings of a run opened
    // with them, and checks the file as opening it does; Add gives each
    // record's outcome before it returns. True when the transaction is on a
    // new connection: the first, one after a Begin that failed, or one to a
    // file put in the place of the one opened before; the caller's
    // statements on the old one are to be finalised and made again.
    virtual bool Begin(const DbSettings& settings) = 0;
    // Rolls the transaction back; the connection stays.
    virtual void Rollback() = 0;
    virtual sqlite3* Connection() const = 0;
    // Throws DbError for what the connection answered while doing `doing`.
    [[noreturn]] virtual void Fail(const std::string& doing) = 0;
};

// Throws DbError.
// Opens nothing before the first Begin.
std::unique_ptr<KeptDb> OpenKeptDb(const std::string& path);

}  // namespace qodds::sqlite

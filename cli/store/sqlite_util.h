// What the SQLite engines share: statements finalised by their owner, a
// column's text, and the connection of the watch's and the results' tables,
// each on a connection of its own beside the snapshot store's.
#pragma once

#include <sqlite3.h>

#include <string>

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

}  // namespace qodds::sqlite

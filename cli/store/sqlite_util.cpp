/*
 * Opens a second kind of connection to an SQLite file, for derived classes that hold their own
 * statements, and turns its failures into DbError. Exec and Prepare throw through Fail, which adds
 * the name to show and SQLite's last message. The two free functions bind a race's key and copy
 * out a column's text.
 */
#include "cli/store/sqlite_util.h"

#include "cli/store/database.h"

namespace qodds::sqlite {

void BindRaceKey(sqlite3_stmt* s, const db::RaceRow& r) {
    sqlite3_bind_int(s, 1, r.course);
    sqlite3_bind_int(s, 2, r.meeting);
    sqlite3_bind_int(s, 3, r.day);
    sqlite3_bind_int(s, 4, r.race);
    sqlite3_bind_text(s, 5, r.date.c_str(), int(r.date.size()), SQLITE_STATIC);
}

std::string Text(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    // Copied, as SQLite's pointer lasts only until the statement is stepped, reset or finalised.
    return t ? reinterpret_cast<const char*>(t) : std::string();
}

Session::Session(const std::string& path, std::string shown, int busyMs)
    : shown_(std::move(shown)) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and must be closed
        // here: no destructor runs after a constructor throws.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(shown_ + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyMs);
}

void Session::Close() {
    if (!db_) return;
    if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    // Statements must be finalised before this, or sqlite3_close refuses with SQLITE_BUSY.
    sqlite3_close(db_);
    db_ = nullptr;
}

void Session::Fail(const std::string& doing) const {
    throw DbError(shown_ + ": " + doing + ": " + sqlite3_errmsg(db_));
}

void Session::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

sqlite3_stmt* Session::Prepare(const char* sql, unsigned flags) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, flags, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        Fail(std::string("preparing ") + sql);
    }
    return s;
}

bool Session::HasTable(const char* table) {
    Statement q;
    q.Reset(Prepare(("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" +
                     std::string(table) + "'")
                        .c_str()));
    return sqlite3_step(q.get()) == SQLITE_ROW && sqlite3_column_int(q.get(), 0) == 1;
}

std::string Session::SchemaVersion(const char* meta) {
    Statement q;
    // Without the table the prepare itself throws; a table without the row gives an empty string.
    q.Reset(Prepare(
        ("SELECT value FROM " + std::string(meta) + " WHERE name = 'schema_version'").c_str()));
    return sqlite3_step(q.get()) == SQLITE_ROW ? Text(q.get(), 0) : std::string();
}

}  // namespace qodds::sqlite

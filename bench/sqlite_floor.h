// What the SQLite floors share: the database they write, and statements
// prepared and stepped plainly, dying with the program's name on an error;
// record fields read as the generator writes them, and an odds field bound
// as the tool stores it (the odds, or the marker).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "odds/record.h"

namespace floor_db {

inline sqlite3* db = nullptr;
inline const char* program = "quillora-floor";

[[noreturn]] inline void Die(const char* what) {
    std::fprintf(stderr, "%s: %s: %s\n", program, what, sqlite3_errmsg(db));
    std::exit(1);
}

inline sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) Die(sql);
    return s;
}

inline void Step(sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) Die("insert");
    sqlite3_reset(s);
}

inline int Num(const unsigned char* r, std::size_t at, int width) {
    return odds::ReadNumField(r + at, width);
}

inline std::string Date(int y, int m, int d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

inline void BindOdds(sqlite3_stmt* s, int at, const unsigned char* f, int width) {
    const char* marker = f[0] == '*'   ? "capped"
                         : f[0] == '-' ? "scratched"
                         : f[0] == '/' ? "void"
                                       : nullptr;
    if (marker) {
        sqlite3_bind_null(s, at);
        sqlite3_bind_text(s, at + 1, marker, -1, SQLITE_STATIC);
    } else {
        sqlite3_bind_double(s, at, odds::ReadNumField(f, width) / 10.0);
        sqlite3_bind_null(s, at + 1);
    }
}

}  // namespace floor_db

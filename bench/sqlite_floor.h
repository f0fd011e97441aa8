// What the SQLite floors share: the database they write, and statements
// prepared and stepped plainly, dying with the program's name on an error;
// record fields read as the generator writes them, an odds field bound as
// the tool stores it (the odds, or the marker), and a record's rows written
// into the store's tables.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "cli/store/schema.h"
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

// The store's rows of a record, by the statements prepared once: its race
// the first time the race is met (remembered here, not looked up), its
// snapshot, and a row for each field of the three tables. Made once the
// tables exist.
struct Inserts {
    sqlite3_stmt* race = Prepare(
        "INSERT INTO races (course, course_name, meeting, day, race, race_date) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* snap = Prepare(
        "INSERT INTO snapshots (race_id, odds_kind, announced, created, entered, scratched, "
        "file, member, record_no, raw) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)");
    sqlite3_stmt* win =
        Prepare("INSERT INTO win (snapshot_id, horse, odds, marker) VALUES (?, ?, ?, ?)");
    sqlite3_stmt* bracket = Prepare(
        "INSERT INTO bracket_quinella (snapshot_id, bracket_a, bracket_b, odds, marker) "
        "VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt* quinella = Prepare(
        "INSERT INTO quinella (snapshot_id, horse_a, horse_b, odds, marker) "
        "VALUES (?, ?, ?, ?, ?)");
    std::map<std::tuple<int, int, int, int, std::string>, sqlite3_int64> races;

    Inserts() = default;
    Inserts(const Inserts&) = delete;
    Inserts& operator=(const Inserts&) = delete;
    ~Inserts() {
        for (sqlite3_stmt* s : {race, snap, win, bracket, quinella}) sqlite3_finalize(s);
    }

    // Record n (from 1) of file; r and file are bound as they stand.
    void Record(const unsigned char* r, const char* file, int n) {
        namespace f = odds::field;
        const int course = Num(r, f::kCourse, 2), meeting = Num(r, f::kMeeting, 2),
                  day = Num(r, f::kDay, 2), no = Num(r, f::kRaceNo, 2);
        const std::string date =
            Date(Num(r, f::kYear, 4), Num(r, f::kMonth, 2), Num(r, f::kDayOfMonth, 2));
        auto [it, added] = races.try_emplace(std::make_tuple(course, meeting, day, no, date));
        if (added) {
            sqlite3_bind_int(race, 1, course);
            sqlite3_bind_text(race, 2, qodds::db::CourseNameUtf8(course), -1, SQLITE_STATIC);
            sqlite3_bind_int(race, 3, meeting);
            sqlite3_bind_int(race, 4, day);
            sqlite3_bind_int(race, 5, no);
            sqlite3_bind_text(race, 6, date.c_str(), -1, SQLITE_STATIC);
            Step(race);
            it->second = sqlite3_last_insert_rowid(db);
        }
        const int hhmm = Num(r, f::kAnnounced, 4), ymd = Num(r, f::kCreated, 8);
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d", hhmm / 100, hhmm % 100);
        const std::string created = Date(ymd / 10000, ymd / 100 % 100, ymd % 100);
        sqlite3_bind_int64(snap, 1, it->second);
        sqlite3_bind_text(snap, 2, r[f::kOddsKind] == '0' ? "forecast" : "advance", -1,
                          SQLITE_STATIC);
        sqlite3_bind_text(snap, 3, time, -1, SQLITE_STATIC);
        sqlite3_bind_text(snap, 4, created.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(snap, 5, Num(r, f::kEntries, 2));
        sqlite3_bind_int(snap, 6, Num(r, f::kScratched, 2));
        sqlite3_bind_text(snap, 7, file, -1, SQLITE_STATIC);
        sqlite3_bind_int(snap, 8, n);
        sqlite3_bind_blob(snap, 9, r, int(odds::kRecordSize), SQLITE_STATIC);
        Step(snap);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int h = 1; h <= odds::kHorses; ++h) {
            sqlite3_bind_int64(win, 1, id);
            sqlite3_bind_int(win, 2, h);
            BindOdds(win, 3, r + odds::WinFieldOffset(h), odds::kWinWidth);
            Step(win);
        }
        for (int x = 1; x <= odds::kBrackets; ++x)
            for (int y = x; y <= odds::kBrackets; ++y) {
                sqlite3_bind_int64(bracket, 1, id);
                sqlite3_bind_int(bracket, 2, x);
                sqlite3_bind_int(bracket, 3, y);
                BindOdds(bracket, 4, r + odds::BracketFieldOffset(x, y), odds::kBracketWidth);
                Step(bracket);
            }
        for (int i = 1; i < odds::kHorses; ++i)
            for (int j = i + 1; j <= odds::kHorses; ++j) {
                sqlite3_bind_int64(quinella, 1, id);
                sqlite3_bind_int(quinella, 2, i);
                sqlite3_bind_int(quinella, 3, j);
                BindOdds(quinella, 4, r + odds::QuinellaFieldOffset(i, j), odds::kQuinellaWidth);
                Step(quinella);
            }
    }
};

}  // namespace floor_db

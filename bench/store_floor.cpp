// The floor of the store row: the same rows that `quillora-odds store` makes
// of the FILEs, inserted into a new SQLite file of the same tables as a
// plain program would: read() of each file, prepared statements, one
// transaction, no look-up of what is stored already.
//
// quillora-store-floor [--append] DB FILE...
//
// With --append the rows go into a database of those tables that exists
// already (the floor of storing one new file into a season's database).
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/floor_args.h"
#include "bench/sqlite_floor.h"
#include "cli/store/schema.h"
#include "odds/course_table.h"

using namespace floor_db;

int main(int argc, char** argv) {
    floor_db::program = "quillora-store-floor";
    const bool append = floorbench::TakeAppend(argc, argv);
    if (argc < 3) return 2;
    if (!append) ::unlink(argv[1]);
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) Die("open");
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Die("begin");
    if (!append) {
        for (const std::string& sql : qodds::db::SchemaStatements(qodds::db::Dialect::Sqlite))
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                Die("schema");
        const std::string pragmas =
            "PRAGMA application_id = " + std::to_string(qodds::db::kSqliteApplicationId) +
            "; PRAGMA user_version = " + std::to_string(qodds::db::kSchemaVersion);
        if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Die("pragma");
    }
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
    unsigned char r[odds::kRecordSize];
    namespace f = odds::field;
    for (int a = 2; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY);
        if (fd < 0) return 1;
        for (int n = 1; ::read(fd, r, sizeof r) == ssize_t(sizeof r); ++n) {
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
            sqlite3_bind_text(snap, 7, argv[a], -1, SQLITE_STATIC);
            sqlite3_bind_int(snap, 8, n);
            sqlite3_bind_blob(snap, 9, r, int(sizeof r), SQLITE_STATIC);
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
                    BindOdds(quinella, 4, r + odds::QuinellaFieldOffset(i, j),
                             odds::kQuinellaWidth);
                    Step(quinella);
                }
        }
        ::close(fd);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Die("commit");
    for (sqlite3_stmt* s : {race, snap, win, bracket, quinella}) sqlite3_finalize(s);
    sqlite3_close(db);
    return 0;
}

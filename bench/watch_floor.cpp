// The floors of the watch rows, as a plain program would do the same work.
//
// quillora-watch-floor --watch DB DIR
//   An inotify wake-up for each file closed or renamed into DIR, then the
//   file's rows inserted into the SQLite database DB (of the store's tables)
//   in one transaction of prepared statements, then one line written; until
//   a file named "stop" lands. "ready" once it waits.
// quillora-watch-floor --movers DB
//   The query that ranks a stored day's win movers as movers does: each
//   race's first and last advance snapshot, each horse's implied share in
//   both, the largest rise first; a line a horse.
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/sqlite_floor.h"
#include "odds/record.h"

namespace {

using namespace floor_db;

int Watch(const char* dir) {
    Inserts in;
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, dir, IN_CLOSE_WRITE | IN_MOVED_TO) < 0) return 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    alignas(inotify_event) char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return 1;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (!e->len) continue;
            const std::string name = e->name;
            if (name == "stop") return 0;
            const std::string path = std::string(dir) + "/" + name;
            std::ifstream f(path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(f), {}};
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                Die("begin");
            int records = 0;
            for (std::size_t k = 0; k + odds::kRecordSize <= bytes.size(); k += odds::kRecordSize)
                in.Record(reinterpret_cast<const unsigned char*>(bytes.data()) + k, path.c_str(),
                          ++records);
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Die("commit");
            const std::string line = "{\"event\":\"stored\",\"file\":\"" + path +
                                     "\",\"records\":" + std::to_string(records) + "}\n";
            if (::write(1, line.data(), line.size()) != ssize_t(line.size())) return 1;
        }
    }
}

int Movers() {
    sqlite3_stmt* q = Prepare(
        "WITH ends AS (SELECT race_id, min(announced) AS a0, max(announced) AS a1 FROM "
        "snapshots WHERE odds_kind = 'advance' GROUP BY race_id), "
        "picked AS (SELECT s.race_id, s.snapshot_id AS sid, s.announced = e.a1 AS last FROM "
        "snapshots s JOIN ends e ON s.race_id = e.race_id AND s.odds_kind = 'advance' AND "
        "(s.announced = e.a0 OR s.announced = e.a1)), "
        "shares AS (SELECT p.race_id, p.last, w.horse, w.odds, (1.0 / w.odds) / sum(1.0 / "
        "w.odds) OVER (PARTITION BY p.sid) AS share FROM picked p JOIN win w ON w.snapshot_id "
        "= p.sid WHERE w.odds > 0) "
        "SELECT r.course, r.race_date, r.race, a.horse, a.odds, b.odds, (b.share - a.share) * "
        "100 AS points FROM shares a JOIN shares b ON a.race_id = b.race_id AND a.horse = "
        "b.horse AND a.last = 0 AND b.last = 1 JOIN races r ON r.race_id = a.race_id ORDER BY "
        "points DESC");
    while (sqlite3_step(q) == SQLITE_ROW)
        std::printf("%d,%s,%d,%d,%.1f,%.1f,%+.2f\n", sqlite3_column_int(q, 0),
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 1)),
                    sqlite3_column_int(q, 2), sqlite3_column_int(q, 3), sqlite3_column_double(q, 4),
                    sqlite3_column_double(q, 5), sqlite3_column_double(q, 6));
    sqlite3_finalize(q);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    floor_db::program = "quillora-watch-floor";
    if (argc < 3) return 2;
    if (sqlite3_open(argv[2], &db) != SQLITE_OK) Die("open");
    if (!std::strcmp(argv[1], "--watch") && argc == 4) return Watch(argv[3]);
    if (!std::strcmp(argv[1], "--movers")) return Movers();
    return 2;
}

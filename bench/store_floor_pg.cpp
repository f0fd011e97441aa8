// The floor of storing again into PostgreSQL: what a store must do at least
// to find that nothing of the FILEs is new. read() of each file, the key of
// each record, and one question to the server with every key as arrays,
// which gives back the stored records to compare.
//
// quillora-store-floor-pg URL FILE...
//
// With --append, the floor of storing new FILEs: one transaction, the races
// added where missing and their ids asked for in one statement each, the
// snapshots' ids drawn, and the snapshots and their odds put in by COPY.
//
// quillora-store-floor-pg --append URL FILE...
#include <fcntl.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/floor_args.h"
#include "odds/record.h"

namespace {

int Num(const unsigned char* r, std::size_t at, int width) {
    return odds::ReadNumField(r + at, width);
}

// The array text starts as "{", so a length above 1 means an element is already there and a comma
// is due: "{" becomes "{5", then "{5,11". The closing brace is left to the caller. Quoting adds
// the marks but escapes nothing, so a quoted value must hold no quote or backslash, as the dates,
// times and fixed words passed here do.
void Append(std::string& array, const std::string& value, bool quote) {
    array += array.size() > 1 ? "," : "";
    array += quote ? '"' + value + '"' : value;
}

std::string Date(int y, int m, int d) {
    // Three ints of at most 11 characters each, two dashes and the ending zero need 36 bytes, so
    // even odd field values fit.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// The record's race key onto the arrays a[0] to a[4]: course, meeting, day,
// race and date, as the races table holds them.
void AppendRaceKey(std::string* a, const unsigned char* r) {
    namespace f = odds::field;
    // Each record adds one element to every array, so the same position in all of them means the
    // same record; unnest pairs them by that position.
    Append(a[0], std::to_string(Num(r, f::kCourse, 2)), false);
    Append(a[1], std::to_string(Num(r, f::kMeeting, 2)), false);
    Append(a[2], std::to_string(Num(r, f::kDay, 2)), false);
    Append(a[3], std::to_string(Num(r, f::kRaceNo, 2)), false);
    Append(a[4], Date(Num(r, f::kYear, 4), Num(r, f::kMonth, 2), Num(r, f::kDayOfMonth, 2)), true);
}

}  // namespace

// Shared by Die, Exec and Copy; main connects it before any of them runs.
PGconn* conn = nullptr;

// Pass null for r when the failure belongs to the connection rather than to a result. libpq ends
// its messages with a newline, so the format has none. Leaving in mid-transaction makes the server
// roll it back.
void Die(const char* what, PGresult* r) {
    std::fprintf(stderr, "quillora-store-floor-pg: %s: %s", what,
                 r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
    std::exit(1);
}

// The caller owns the result and must PQclear it. Parameters and answers travel as text, and the
// casts in the SQL give the parameters their types.
PGresult* Exec(const char* sql, int n, const char* const* values, ExecStatusType wanted) {
    PGresult* r = PQexecParams(conn, sql, n, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) != wanted) Die(sql, r);
    return r;
}

void Copy(const std::string& sql, const std::string& data) {
    PQclear(Exec(sql.c_str(), 0, nullptr, PGRES_COPY_IN));
    if (PQputCopyData(conn, data.data(), int(data.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1)
        Die("copy", nullptr);
    // Bad rows are reported only after the end of the data, so the outcome is read here. The
    // results must then be drained to null before the connection takes another command.
    PGresult* r = PQgetResult(conn);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) Die(sql.c_str(), r);
    PQclear(r);
    while ((r = PQgetResult(conn))) PQclear(r);
}

// Ends a COPY text row with its last two columns, odds and marker, one of which is always \N
// (null). A field read as 123 gives 12.3 and a null marker; one starting with '*' gives null odds
// and "capped".
void Odds(std::string& out, const unsigned char* f, int width) {
    if (f[0] == '*' || f[0] == '-' || f[0] == '/') {
        out += f[0] == '*' ? "\\N\tcapped\n" : f[0] == '-' ? "\\N\tscratched\n" : "\\N\tvoid\n";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f\t\\N\n", odds::ReadNumField(f, width) / 10.0);
    out += buf;
}

// Reads every file before the transaction begins, so a file that cannot be opened returns 1 with
// nothing written. It needs conn open and closes it itself on success.
int Append(int argc, char** argv) {
    namespace f = odds::field;
    std::string a[6];
    for (std::string& s : a) s.push_back('{');
    std::vector<std::string> files;
    std::vector<std::vector<unsigned char>> records;
    unsigned char r[odds::kRecordSize];
    for (int k = 2; k < argc; ++k) {
        const int fd = ::open(argv[k], O_RDONLY);
        if (fd < 0) return 1;
        // A short read ends the file, so a trailing part of a record is not taken. files grows in
        // step with records to give each its source.
        while (::read(fd, r, sizeof r) == ssize_t(sizeof r)) {
            records.emplace_back(r, r + sizeof r);
            files.push_back(argv[k]);
            AppendRaceKey(a, r);
        }
        ::close(fd);
    }
    const char* v[6];
    // The pointers look into the strings of a, which must not change until the last query using
    // them is done.
    for (int k = 0; k < 5; ++k) v[k] = (a[k] += "}").c_str();
    const std::string n = std::to_string(records.size());
    v[5] = n.c_str();
    PQclear(Exec("BEGIN", 0, nullptr, PGRES_COMMAND_OK));
    // DISTINCT folds the snapshots of one race into one row, and ON CONFLICT passes over races
    // already stored.
    PQclear(
        Exec("INSERT INTO races (course, meeting, day, race, race_date) SELECT DISTINCT * "
             "FROM unnest($1::int[], $2::int[], $3::int[], $4::int[], $5::text[]) "
             "ON CONFLICT DO NOTHING",
             5, v, PGRES_COMMAND_OK));
    // The insert gives back no ids for rows it skipped, so they are asked for here. The ordinality
    // keeps the input's order: row k belongs to records[k].
    PGresult* races = Exec(
        "SELECT r.race_id FROM unnest($1::int[], $2::int[], $3::int[], $4::int[], $5::text[]) "
        "WITH ORDINALITY AS k (course, meeting, day, race, race_date, n) JOIN races r USING "
        "(course, meeting, day, race, race_date) ORDER BY k.n",
        5, v, PGRES_TUPLES_OK);
    // COPY does not return generated ids, yet the odds rows need them, so one is drawn for each
    // record beforehand. v + 5 passes the count alone as $1.
    PGresult* ids = Exec(
        "SELECT nextval(pg_get_serial_sequence('snapshots', 'snapshot_id')) FROM "
        "generate_series(1, $1::int)",
        1, v + 5, PGRES_TUPLES_OK);
    std::string snaps, cells[3];
    static const char kHex[] = "0123456789abcdef";
    for (std::size_t k = 0; k < records.size(); ++k) {
        const unsigned char* x = records[k].data();
        const std::string id = PQgetvalue(ids, int(k), 0);
        // Split by division: 1540 gives 15:40, and 20261114 gives 2026, 11 and 14.
        const int hhmm = Num(x, f::kAnnounced, 4), ymd = Num(x, f::kCreated, 8);
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d", hhmm / 100, hhmm % 100);
        // The order must match the column list of the COPY into snapshots below. The data holds
        // \\x, which COPY unescapes to \x, the prefix of a bytea in hex.
        snaps += id + '\t' + PQgetvalue(races, int(k), 0) + '\t' +
                 (x[f::kOddsKind] == '0' ? "forecast" : "advance") + '\t' + time + '\t' +
                 Date(ymd / 10000, ymd / 100 % 100, ymd % 100) + '\t' +
                 std::to_string(Num(x, f::kEntries, 2)) + '\t' +
                 std::to_string(Num(x, f::kScratched, 2)) + '\t' + files[k] + "\t\\N\t" +
                 std::to_string(k + 1) + "\t\\\\x";
        for (std::size_t b = 0; b < odds::kRecordSize; ++b) {
            snaps += kHex[x[b] >> 4];
            snaps += kHex[x[b] & 15];
        }
        snaps += '\n';
        for (int h = 1; h <= odds::kHorses; ++h) {
            cells[0] += id + '\t' + std::to_string(h) + '\t';
            Odds(cells[0], x + odds::WinFieldOffset(h), odds::kWinWidth);
        }
        // A bracket may pair with itself, a horse may not: of three, brackets make six pairs and
        // horses three.
        for (int p = 1; p <= odds::kBrackets; ++p)
            for (int q = p; q <= odds::kBrackets; ++q) {
                cells[1] += id + '\t' + std::to_string(p) + '\t' + std::to_string(q) + '\t';
                Odds(cells[1], x + odds::BracketFieldOffset(p, q), odds::kBracketWidth);
            }
        for (int i = 1; i < odds::kHorses; ++i)
            for (int j = i + 1; j <= odds::kHorses; ++j) {
                cells[2] += id + '\t' + std::to_string(i) + '\t' + std::to_string(j) + '\t';
                Odds(cells[2], x + odds::QuinellaFieldOffset(i, j), odds::kQuinellaWidth);
            }
    }
    PQclear(races);
    PQclear(ids);
    // Snapshots go in before the odds rows that carry their ids.
    Copy(
        "COPY snapshots (snapshot_id, race_id, odds_kind, announced, created, entered, "
        "scratched, file, member, record_no, raw) FROM STDIN",
        snaps);
    Copy("COPY win (snapshot_id, horse, odds, marker) FROM STDIN", cells[0]);
    Copy("COPY bracket_quinella (snapshot_id, bracket_a, bracket_b, odds, marker) FROM STDIN",
         cells[1]);
    Copy("COPY quinella (snapshot_id, horse_a, horse_b, odds, marker) FROM STDIN", cells[2]);
    PQclear(Exec("COMMIT", 0, nullptr, PGRES_COMMAND_OK));
    PQfinish(conn);
    return 0;
}

int main(int argc, char** argv) {
    const bool append = floorbench::TakeAppend(argc, argv);
    // Both modes take argv[1] as the URL and the rest as files, so the flag must be out of argv by
    // here.
    if (argc < 3) return 2;
    if (append) {
        conn = PQconnectdb(argv[1]);
        if (PQstatus(conn) != CONNECTION_OK) Die("connecting", nullptr);
        return Append(argc, argv);
    }
    conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "quillora-store-floor-pg: %s", PQerrorMessage(conn));
        return 1;
    }
    namespace f = odds::field;
    // 0 to 4 hold the race key, then odds kind, announced time and creation date, in the order of
    // $1 to $8.
    std::string a[8];
    for (std::string& s : a) s.push_back('{');
    std::vector<unsigned char> records;
    unsigned char r[odds::kRecordSize];
    for (int k = 2; k < argc; ++k) {
        const int fd = ::open(argv[k], O_RDONLY);
        if (fd < 0) return 1;
        while (::read(fd, r, sizeof r) == ssize_t(sizeof r)) {
            records.insert(records.end(), r, r + sizeof r);
            const int hhmm = Num(r, f::kAnnounced, 4), ymd = Num(r, f::kCreated, 8);
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d", hhmm / 100, hhmm % 100);
            AppendRaceKey(a, r);
            // The join compares these as text, so the words must be exactly those Append stores.
            Append(a[5], r[f::kOddsKind] == '0' ? "forecast" : "advance", true);
            Append(a[6], time, true);
            Append(a[7], Date(ymd / 10000, ymd / 100 % 100, ymd % 100), true);
        }
        ::close(fd);
    }
    const char* values[8];
    for (int k = 0; k < 8; ++k) values[k] = (a[k] += "}").c_str();
    // Only keys already stored come back, each with its position n. The final 1 asks for binary
    // results, so raw arrives as plain bytes to compare.
    PGresult* res = PQexecParams(
        conn,
        "SELECT k.n, s.raw FROM unnest($1::int[], $2::int[], $3::int[], $4::int[], $5::text[], "
        "$6::text[], $7::text[], $8::text[]) WITH ORDINALITY AS k (course, meeting, day, race, "
        "race_date, odds_kind, announced, created, n) JOIN races r USING (course, meeting, day, "
        "race, race_date) JOIN snapshots s ON s.race_id = r.race_id AND s.odds_kind = "
        "k.odds_kind AND s.announced = k.announced AND s.created = k.created",
        8, nullptr, values, nullptr, nullptr, 1);
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "quillora-store-floor-pg: %s", PQresultErrorMessage(res));
        return 1;
    }
    long long same = 0;
    for (int k = 0; k < PQntuples(res); ++k) {
        // A binary bigint comes high byte first: last bytes 1 and 44 make 300. The cast keeps
        // bytes above 127 from turning negative.
        std::uint64_t n = 0;
        for (int b = 0; b < 8; ++b)
            n = n << 8 | static_cast<unsigned char>(PQgetvalue(res, k, 0)[b]);
        // The length is checked first so that memcmp never reads past a shorter value. n counts
        // from 1, so record 1 lies at offset 0.
        same += PQgetlength(res, k, 1) == int(odds::kRecordSize) &&
                std::memcmp(PQgetvalue(res, k, 1), &records[(n - 1) * odds::kRecordSize],
                            odds::kRecordSize) == 0;
    }
    std::printf("%lld of %zu stored before\n", same, records.size() / odds::kRecordSize);
    PQclear(res);
    PQfinish(conn);
    return 0;
}

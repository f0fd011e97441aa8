// The floor of history --db of chosen races: what any program that reads a
// race's snapshots from the database must do and no more. One connection,
// the same indexed query the tool asks (the races by their key, their
// snapshots by the index by race), each stored record copied out; then
// the bytes of BYTES are written, the very bytes the tool writes, to
// standard output or, with --stderr, to standard error (a key matching
// several races is answered there). Built twice, each with one engine's
// library only, as the tool loads only the engine it reads:
// quillora-dbread-floor reads an SQLite file, quillora-dbread-floor-pg a
// PostgreSQL URL.
//
// quillora-dbread-floor[-pg] [--stderr] BYTES TARGET [--date YYYY-MM-DD]
//                            [--course C] [--meeting M] [--day D] [--number N]
#include <fcntl.h>
#include <unistd.h>
#ifdef DBREAD_FLOOR_PG
#include <libpq-fe.h>
#else
#include <sqlite3.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "odds/record.h"

namespace {

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

struct Param {
    std::string column, value;
    bool text = false;
};

// The tool's statement for the same selection, its values in the same order.
std::string Sql(const std::vector<Param>& params) {
    std::string sql =
        "SELECT s.snapshot_id, s.raw, s.file, s.member, s.record_no FROM races r CROSS JOIN "
        "snapshots s WHERE s.race_id = r.race_id";
    for (std::size_t k = 0; k < params.size(); ++k)
        sql += " AND r." + params[k].column + " = $" + std::to_string(k + 1);
    return sql + " ORDER BY s.snapshot_id";
}

// A stored record copied out, if it is one whole record.
bool Take(const void* raw, int size, std::vector<unsigned char>& records) {
    if (size != int(odds::kRecordSize)) return false;
    const auto* bytes = static_cast<const unsigned char*>(raw);
    records.insert(records.end(), bytes, bytes + odds::kRecordSize);
    return true;
}

#ifndef DBREAD_FLOOR_PG
std::size_t Read(const char* path, const std::vector<Param>& params,
                 std::vector<unsigned char>& records) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 0;
    sqlite3_stmt* st = nullptr;
    std::size_t rows = 0;
    if (sqlite3_prepare_v2(db, Sql(params).c_str(), -1, &st, nullptr) == SQLITE_OK) {
        for (std::size_t k = 0; k < params.size(); ++k) {
            if (params[k].text)
                sqlite3_bind_text(st, int(k + 1), params[k].value.c_str(), -1, SQLITE_STATIC);
            else
                sqlite3_bind_int64(st, int(k + 1), std::stoll(params[k].value));
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const void* raw = sqlite3_column_blob(st, 1);
            if (Take(raw, sqlite3_column_bytes(st, 1), records)) ++rows;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}
#else

std::size_t Read(const char* url, const std::vector<Param>& params,
                 std::vector<unsigned char>& records) {
    PGconn* conn = PQconnectdb(url);
    std::size_t rows = 0;
    if (PQstatus(conn) == CONNECTION_OK) {
        std::vector<const char*> values;
        for (const Param& p : params) values.push_back(p.value.c_str());
        PGresult* r = PQexecParams(conn, Sql(params).c_str(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 1);
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int k = 0; k < PQntuples(r); ++k)
                if (Take(PQgetvalue(r, k, 1), PQgetlength(r, k, 1), records)) ++rows;
        PQclear(r);
    }
    PQfinish(conn);
    return rows;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int a = 1;
    int outFd = 1;
    if (a < argc && std::strcmp(argv[a], "--stderr") == 0) {
        outFd = 2;
        ++a;
    }
    if (argc - a < 2) return 2;
    const char* bytes = argv[a];
    const char* target = argv[a + 1];
    // In the order the tool puts them: the date, then the races' unique key.
    std::vector<Param> params;
    const char* order[][2] = {{"--date", "race_date"},
                              {"--course", "course"},
                              {"--meeting", "meeting"},
                              {"--day", "day"},
                              {"--number", "race"}};
    for (const auto& o : order)
        for (int k = a + 2; k + 1 < argc; k += 2)
            if (std::strcmp(argv[k], o[0]) == 0)
                params.push_back(Param{o[1], argv[k + 1], std::strcmp(o[0], "--date") == 0});
    std::vector<unsigned char> records;
    const std::size_t rows = Read(target, params, records);
    if (rows == 0) {
        std::fprintf(stderr, "quillora-dbread-floor: no snapshot read\n");
        return 1;
    }
    static char buf[78 * 1024];
    const int fd = ::open(bytes, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    bool written = true;
    for (ssize_t n; written && (n = ::read(fd, buf, sizeof buf)) > 0;)
        written = WriteAll(outFd, buf, std::size_t(n));
    ::close(fd);
    return written ? 0 : 1;
}

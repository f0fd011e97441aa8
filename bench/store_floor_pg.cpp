// The floor of storing again into PostgreSQL: what a store must do at least
// to find that nothing of the FILEs is new. read() of each file, the key of
// each record, and one question to the server with every key as arrays,
// which gives back the stored records to compare.
//
// quillora-store-floor-pg URL FILE...
#include <fcntl.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "odds/record.h"

namespace {

int Num(const unsigned char* r, std::size_t at, int width) {
    return odds::ReadNumField(r + at, width);
}

void Append(std::string& array, const std::string& value, bool quote) {
    array += array.size() > 1 ? "," : "";
    array += quote ? '"' + value + '"' : value;
}

std::string Date(int y, int m, int d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    PGconn* conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "quillora-store-floor-pg: %s", PQerrorMessage(conn));
        return 1;
    }
    namespace f = odds::field;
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
            Append(a[0], std::to_string(Num(r, f::kCourse, 2)), false);
            Append(a[1], std::to_string(Num(r, f::kMeeting, 2)), false);
            Append(a[2], std::to_string(Num(r, f::kDay, 2)), false);
            Append(a[3], std::to_string(Num(r, f::kRaceNo, 2)), false);
            Append(a[4], Date(Num(r, f::kYear, 4), Num(r, f::kMonth, 2), Num(r, f::kDayOfMonth, 2)),
                   true);
            Append(a[5], r[f::kOddsKind] == '0' ? "forecast" : "advance", true);
            Append(a[6], time, true);
            Append(a[7], Date(ymd / 10000, ymd / 100 % 100, ymd % 100), true);
        }
        ::close(fd);
    }
    const char* values[8];
    for (int k = 0; k < 8; ++k) values[k] = (a[k] += "}").c_str();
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
        std::uint64_t n = 0;
        for (int b = 0; b < 8; ++b)
            n = n << 8 | static_cast<unsigned char>(PQgetvalue(res, k, 0)[b]);
        same += PQgetlength(res, k, 1) == int(odds::kRecordSize) &&
                std::memcmp(PQgetvalue(res, k, 1), &records[(n - 1) * odds::kRecordSize],
                            odds::kRecordSize) == 0;
    }
    std::printf("%lld of %zu stored before\n", same, records.size() / odds::kRecordSize);
    PQclear(res);
    PQfinish(conn);
    return 0;
}

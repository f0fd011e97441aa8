// The results table on a PostgreSQL server, on a connection of its own. Two
// runs may import the same rows at once: the server takes one INSERT of a
// race's result, and the other run finds it there and compares.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

#include "cli/l10n/l10n.h"
#include "cli/store/pg_util.h"
#include "cli/store/results.h"

namespace qodds {
namespace {

// Held while one run makes the results tables.
constexpr long long kResultsSchemaLock = 0x514F6472;

using pg::Result;

class PostgresResultsDb final : public ResultsDb, private pg::Session {
public:
    PostgresResultsDb(const std::string& url, const std::string& shown, DbMode mode)
        : Session(url, shown, "quillora-odds") {
        // A throw here leaves the session to roll back and close.
        Command(mode == DbMode::Write ? "BEGIN"
                                      : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        inTransaction_ = true;
        Command("SET LOCAL client_min_messages = error");
        switch (MakeUnlessThere("results_meta", kResultsSchemaLock, ResultsSchemaStatements(),
                                mode == DbMode::Write)) {
            case pg::Tables::Missing:
                has_ = false;
                break;
            case pg::Tables::Made:
                has_ = true;
                break;
            case pg::Tables::There:
                CheckResultsVersion(shown_, SchemaVersion("results_meta"));
                has_ = true;
                break;
        }
    }

    long long RaceId(const RaceKey& k) override {
        const std::string course = std::to_string(k.course), meeting = std::to_string(k.meeting),
                          day = std::to_string(k.day), race = std::to_string(k.raceNo),
                          date = IsoDate(CalendarDate{k.year, k.month, k.dayOfMonth});
        const char* v[] = {course.c_str(), meeting.c_str(), day.c_str(), race.c_str(),
                           date.c_str()};
        Result r(PQexecParams(conn_,
                              "SELECT race_id FROM races WHERE course = $1 AND meeting = $2 AND "
                              "day = $3 AND race = $4 AND race_date = $5",
                              5, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "finding the race");
        return PQntuples(r.get()) ? std::atoll(PQgetvalue(r.get(), 0, 0)) : 0;
    }

    std::optional<ResultRow> Stored(long long raceId) override {
        const std::string id = std::to_string(raceId);
        const char* v[] = {id.c_str()};
        Result r(PQexecParams(conn_,
                              "SELECT void_race, first, second, third FROM results WHERE "
                              "race_id = $1",
                              1, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "reading the stored result");
        if (PQntuples(r.get()) == 0) return std::nullopt;
        ResultRow row;
        row.isVoid = std::string(PQgetvalue(r.get(), 0, 0)) == "t";
        for (int p = 0; p < 3; ++p) row.places[p] = PQgetvalue(r.get(), 0, 1 + p);
        return row;
    }

    bool Add(long long raceId, const ResultRow& row, const std::string& file,
             long long line) override {
        const std::string id = std::to_string(raceId), n = std::to_string(line);
        const char* v[] = {id.c_str(),
                           row.isVoid ? "t" : "f",
                           row.places[0].c_str(),
                           row.places[1].c_str(),
                           row.places[2].c_str(),
                           file.c_str(),
                           n.c_str()};
        Result r(PQexecParams(conn_,
                              "INSERT INTO results (race_id, void_race, first, second, third, "
                              "file, line) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT "
                              "(race_id) DO NOTHING RETURNING 1",
                              7, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "storing a result");
        return PQntuples(r.get()) == 1;
    }

    void Commit() override {
        inTransaction_ = false;
        Command("COMMIT");
    }

    std::vector<RaceResult> All(const DbReport& report) override {
        std::vector<RaceResult> out;
        if (!has_) return out;
        Result r(PQexec(conn_,
                        "SELECT r.course, r.meeting, r.day, r.race, r.race_date, x.void_race, "
                        "x.first, x.second, x.third FROM results x JOIN races r ON r.race_id = "
                        "x.race_id ORDER BY r.race_date, r.course, r.race"));
        Expect(r, PGRES_TUPLES_OK, "reading the results");
        for (int k = 0; k < PQntuples(r.get()); ++k) {
            const auto at = [&](int c) { return PQgetvalue(r.get(), k, c); };
            RaceKey key{};
            key.course = std::atoi(at(0));
            key.meeting = std::atoi(at(1));
            key.day = std::atoi(at(2));
            key.raceNo = std::atoi(at(3));
            std::sscanf(at(4), "%d-%d-%d", &key.year, &key.month, &key.dayOfMonth);
            ResultRow row;
            row.isVoid = std::string(at(5)) == "t";
            for (int p = 0; p < 3; ++p) row.places[p] = at(6 + p);
            RaceResult result;
            if (ResultOf(key, row, result))
                out.push_back(result);
            else
                report(Arg(L10n::tr("%1: the stored result of a race of %2 cannot be read; it "
                                    "is left out"),
                           {shown_, std::string(at(4))}));
        }
        return out;
    }

private:
    bool has_ = false;
};

}  // namespace

std::unique_ptr<ResultsDb> OpenPostgresResultsDb(const std::string& url, const std::string& shown,
                                                 DbMode mode) {
    return std::make_unique<PostgresResultsDb>(url, shown, mode);
}

}  // namespace qodds

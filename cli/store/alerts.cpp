#include "cli/store/alerts.h"

#include <tuple>

#include "cli/store/alerts_schema.h"
#include "odds/record.h"

namespace qodds {

std::unique_ptr<WatchStore> OpenWatchStore(const std::string& target) {
    return IsPostgresTarget(target) ? OpenPostgresWatchStore(target) : OpenSqliteWatchStore(target);
}

namespace {

auto OrderOf(const odds::RaceRecord& r, long long id) {
    namespace f = odds::field;
    const bool forecast = *r.at(f::kOddsKind) == '0';
    return std::make_tuple(forecast ? 0 : 1,
                           forecast ? 0 : odds::ReadNumField(r.at(f::kAnnounced), 4),
                           odds::ReadNumField(r.at(f::kCreated), 8), id);
}

}  // namespace

bool SnapshotBefore(const odds::RaceRecord& a, long long idA, const odds::RaceRecord& b,
                    long long idB) {
    return OrderOf(a, idA) < OrderOf(b, idB);
}

namespace db {

std::vector<std::string> WatchSchemaStatements(Dialect d) {
    const char* end = d == Dialect::Sqlite ? ") WITHOUT ROWID" : ")";
    return {
        std::string("CREATE TABLE watch_meta (\n"
                    "    name TEXT PRIMARY KEY,\n"
                    "    value TEXT NOT NULL\n") +
            end,
        "INSERT INTO watch_meta (name, value) VALUES ('schema_version', '" +
            std::to_string(kWatchSchemaVersion) + "')",
        std::string(
            "CREATE TABLE watch_alerts (\n"
            "    after_snapshot BIGINT NOT NULL REFERENCES snapshots (snapshot_id) ON DELETE "
            "CASCADE,\n"
            "    before_snapshot BIGINT NOT NULL REFERENCES snapshots (snapshot_id) ON DELETE "
            "CASCADE,\n"
            "    kind TEXT NOT NULL CHECK (kind = 'win' OR kind = 'bracket_quinella' OR kind = "
            "'quinella'),\n"
            "    first INTEGER NOT NULL,\n"
            "    second INTEGER NOT NULL,\n"
            "    rules TEXT NOT NULL,\n"
            "    odds_before DOUBLE PRECISION NOT NULL,\n"
            "    odds_now DOUBLE PRECISION NOT NULL,\n"
            "    change_pct DOUBLE PRECISION NOT NULL,\n"
            "    share_points DOUBLE PRECISION NOT NULL,\n"
            "    given_at TEXT NOT NULL,\n"
            "    PRIMARY KEY (after_snapshot, before_snapshot, kind, first, second)\n") +
            end,
        "CREATE INDEX watch_alerts_by_time ON watch_alerts (given_at)",
        std::string("CREATE TABLE watch_seen (\n"
                    "    folder TEXT PRIMARY KEY,\n"
                    "    seen_until BIGINT NOT NULL\n") +
            end,
    };
}

}  // namespace db
}  // namespace qodds

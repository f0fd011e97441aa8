/*
 * What the watch stores of both engines share: choosing the engine from the target, the statements
 * that make the watch tables, their version check, and the search for a snapshot's predecessor.
 * That search rests on SnapshotBefore, so the order defined here also decides which two snapshots
 * an alert compares.
 */
#include "cli/store/alerts.h"

#include <cstring>
#include <tuple>

#include "cli/l10n/l10n.h"
#include "cli/store/alerts_schema.h"
#include "odds/record.h"

namespace qodds {

std::unique_ptr<WatchStore> OpenWatchStore(const std::string& target, const DbSettings& settings) {
    return IsPostgresTarget(target) ? OpenPostgresWatchStore(target)
                                    : OpenSqliteWatchStore(target, settings);
}

namespace {

// Tuples compare from the left, so a later part counts only when those before it are equal.
// Forecast odds get 0 for the announcement, which leaves creation date and id to order them. Among
// the others, one announced at 0930 with id 7 comes before one announced at 1000 with id 5, though
// it was stored later.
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

// To be run in this order, in a database that already has the snapshots table, which watch_alerts
// refers to. Its primary key leaves out the rules, so the same horses between the same two
// snapshots make one alert, whichever rules gave it.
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

// The messages are only marked for translation here and handed on untranslated.
void CheckWatchSchemaVersion(const std::string& shown, const std::string& v) {
    CheckTablesVersion(shown, v, kWatchSchemaVersion,
                       QT_TRANSLATE_NOOP("L10n",
                                         "%1: its watch tables were made by a newer quillora-odds "
                                         "(version %2; this one knows %3); left untouched"),
                       QT_TRANSLATE_NOOP("L10n",
                                         "%1: its watch tables are of no version this "
                                         "quillora-odds knows; left untouched"));
}

// Keys joined by commas in the order of a.rules; no rules give an empty text.
std::string RulesText(const Alert& a) {
    std::string rules;
    for (AlertRule rule : a.rules) rules += std::string(rules.empty() ? "" : ",") + RuleKey(rule);
    return rules;
}

// The rows are expected to be of the record's own race, which is not checked here. They may come
// in any order.
std::optional<StoredSnapshot> FindAmong(const std::vector<StoredRow>& rows,
                                        const odds::RaceRecord& record) {
    const StoredRow* self = nullptr;
    for (const StoredRow& row : rows)
        if (std::memcmp(row.raw.bytes, record.bytes, odds::kRecordSize) == 0) self = &row;
    if (!self) return std::nullopt;
    StoredSnapshot s;
    s.id = self->id;
    // Keeps the latest row that is still before the record. For a record of 1000 among 0900, 0930
    // and 1100, 0900 is taken, 0930 replaces it and 1100 is passed over. As beforeId 0 means none
    // yet, stored ids must not be 0.
    for (const StoredRow& row : rows)
        if (&row != self && SnapshotBefore(row.raw, row.id, self->raw, self->id) &&
            (!s.beforeId || SnapshotBefore(s.before, s.beforeId, row.raw, row.id))) {
            s.beforeId = row.id;
            s.before = row.raw;
        }
    return s;
}

}  // namespace db
}  // namespace qodds

// What both engines of the watch's tables share: the statements that make
// them, and what is made of the rows they read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/store/alerts.h"
#include "cli/store/schema.h"
#include "odds/record.h"

namespace qodds::db {

// The statements that make the watch's tables, in order.
std::vector<std::string> WatchSchemaStatements(Dialect dialect);

// Throws DbError unless `version`, read from watch_meta of the database
// shown as `shown`, is the one this program makes.
void CheckWatchSchemaVersion(const std::string& shown, const std::string& version);

// The alert's rules as kept in watch_alerts.rules: their keys, comma-joined.
std::string RulesText(const Alert& alert);

// A snapshot of a race as read back: its id and its bytes.
struct StoredRow {
    long long id;
    odds::RaceRecord raw;
};

// Of a race's stored snapshots, the one that is `record` (its bytes the
// same) with the one before it; none when `record` is not among them.
std::optional<StoredSnapshot> FindAmong(const std::vector<StoredRow>& rows,
                                        const odds::RaceRecord& record);

}  // namespace qodds::db

// What a watch keeps beside the snapshots in their database: the alerts it
// gave, so that a watch started again, or a second watch storing into the
// same database, gives none of them twice (the database decides which
// watch gives one), and for each folder followed how far its files were
// taken, so that a watch started again knows which files came while none
// ran. Its tables have a version of their own (watch_meta), made in a
// database of snapshots that has none and refused when newer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/model/alerts.h"
#include "cli/store/database.h"
#include "odds/record.h"

namespace qodds {

inline constexpr int kWatchSchemaVersion = 1;
// The channel of PostgreSQL's NOTIFY on which each stored snapshot is told.
inline constexpr const char* kSnapshotChannel = "quillora_snapshots";

// A record as stored, and the snapshot of its race just before it in the
// history's order, where there is one.
struct StoredSnapshot {
    long long id = 0;
    long long beforeId = 0;  // 0 for none
    odds::RaceRecord before{};
};

class WatchStore {
public:
    virtual ~WatchStore() = default;
    // A write transaction; all below are within one.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // The latest change time (nanoseconds since the epoch) of the folder's
    // files that were taken; none when no watch followed it.
    virtual std::optional<long long> SeenUntil(const std::string& folder) = 0;
    virtual void SetSeenUntil(const std::string& folder, long long ns) = 0;
    // The record's snapshot as stored (its bytes the same), with the one
    // before it; none when the database holds another record in its place.
    virtual std::optional<StoredSnapshot> Find(const odds::RaceRecord& record) = 0;
    // Records the alert as given; false when it was given before, by this
    // watch or another.
    virtual bool Claim(const StoredSnapshot& at, const Alert& alert,
                       const std::string& givenAt) = 0;
    // Tells other readers of the database of a stored snapshot, at commit;
    // nothing where the engine has no such thing.
    virtual void Announce(const std::string& payload) = 0;
    // Where the engine stores the snapshots on this same connection, the
    // store within the transaction Begin began; null where they go in
    // transactions of their own, committed before.
    virtual SnapshotDb* Snapshots() { return nullptr; }
};

// Opens the database that OpenSnapshotDb has opened (and so made) before,
// or, in SQLite, makes it as OpenSnapshotDb would: its watch tables are
// made when missing. The settings are those of Snapshots(). Throws DbError.
std::unique_ptr<WatchStore> OpenWatchStore(const std::string& target,
                                           const DbSettings& settings = {});
std::unique_ptr<WatchStore> OpenSqliteWatchStore(const std::string& path,
                                                 const DbSettings& settings);
std::unique_ptr<WatchStore> OpenPostgresWatchStore(const std::string& url);

// The order of a race's snapshots in a history: forecast odds first, then
// by announcement, creation date and the order stored.
bool SnapshotBefore(const odds::RaceRecord& a, long long idA, const odds::RaceRecord& b,
                    long long idB);

}  // namespace qodds

// The snapshots a database holds after a given one, and a descriptor that
// wakes when new ones may have been stored: on PostgreSQL the connection,
// which LISTENs on the channel that a watch NOTIFYs on each snapshot it
// stores, so that a page served on one machine hears a watch on another; on
// SQLite the kernel's notice (inotify) of a write to the file, its journal or
// its write-ahead log, whoever wrote it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/serve/day.h"

namespace qodds::serve {

class SnapshotFeed {
public:
    virtual ~SnapshotFeed() = default;
    // The rows stored after id, in the order stored. Throws DbError.
    virtual std::vector<StoredRow> After(long long id) = 0;
    // The alerts the watches kept (watch_alerts) into snapshots after id;
    // none while no watch has made its tables. Throws DbError.
    virtual std::vector<StoredAlert> AlertsAfter(long long id) = 0;
    // Readable when something may have been stored; Drain takes what woke
    // it, and is true when it may have been a snapshot.
    virtual int WakeFd() const = 0;
    virtual bool Drain() = 0;
};

// target as --db takes it. Throws DbError when the database cannot be read.
std::unique_ptr<SnapshotFeed> OpenFeed(const std::string& target);

}  // namespace qodds::serve

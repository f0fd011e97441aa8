// What the page shows, kept in memory as the database's snapshots are read:
// each race's snapshots in the history's order, its sharp falls (the
// alerts), and the day's movers; the endpoints' JSON and the charts are
// made from it. New snapshots are added as they are stored, and what they
// bring is told as events.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "cli/model/history.h"
#include "cli/serve/svg.h"

namespace qodds::serve {

// A snapshot as the database holds it: its id, its record, where it came from.
struct StoredRow {
    long long id = 0;
    odds::RaceRecord record{};
    Source source;
};

// A sharp fall into a snapshot: a horse's or pair's odds down by the
// threshold or more since the snapshot before it.
struct DayAlert {
    long long race = 0;  // the race's index
    long long snapshotId = 0;
    odds::OddsTable table = odds::OddsTable::Win;
    int first = 0, second = 0;
    double oddsBefore = 0, oddsNow = 0, changePct = 0;
    std::optional<int> announcedBefore, announced;
};

class Day {
public:
    explicit Day(double thresholdPct) : threshold_(thresholdPct) {}

    // Takes the rows stored after the last one taken, in the order stored.
    // Returns the events they make, each a JSON object of one line: a
    // snapshot stored ("type": "snapshot") or an alert ("type": "alert").
    std::vector<std::string> Add(const std::vector<StoredRow>& rows);
    long long lastId() const;

    // The endpoints' documents; none for a race that is not held.
    std::string RacesJson() const;
    std::optional<std::string> HistoryJson(long long race) const;
    std::string MoversJson() const;
    std::string AlertsJson() const;
    std::optional<std::string> ChartSvg(long long race, odds::OddsTable table,
                                        const ChartWords& words) const;
    // The race's history, shared with the reader: none for a race not held.
    std::shared_ptr<const RaceHistory> Race(long long race) const;

private:
    struct Held {
        long long index = 0;  // the order of its first snapshot read, as history counts
        std::vector<StoredRow> rows;
        std::shared_ptr<const RaceHistory> history;
        std::vector<DayAlert> alerts;
    };
    void Rebuild(Held& held);

    double threshold_;
    mutable std::shared_mutex mutex_;
    std::map<RaceKey, Held> races_;
    std::map<long long, RaceKey> byIndex_;
    long long read_ = 0;
    long long lastId_ = 0;
};

// The alert's and the stored snapshot's event objects, one line each.
std::string AlertJson(const RaceHistory& race, const DayAlert& a, bool pretty);

}  // namespace qodds::serve

// What the page shows, kept in memory as the database's snapshots and the
// watch's alerts are read: each race's snapshots, its history built when a
// page asks for it, the alerts the watches kept in the database, and the
// day's movers; the endpoints' JSON and the charts are made from it. New
// snapshots and alerts are added as they are stored, and told as events.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/history.h"
#include "cli/model/request.h"
#include "cli/serve/svg.h"

namespace qodds::serve {

// A snapshot as the database holds it: its id, its record, where it came from.
struct StoredRow {
    long long id = 0;
    odds::RaceRecord record{};
    Source source;
};

// An alert as a watch kept it (watch_alerts): the two snapshots it lies
// between, the horse or pair, the rules it met, when it was given.
struct StoredAlert {
    long long after = 0, before = 0;
    // Its table, horse or pair, and the figures the watch kept: the odds
    // before and now, their change and the share's points.
    Alert kept;
    std::string rules;  // their keys, comma-joined
    std::string givenAt;
};

// A race day: YYYYMMDD.
using RaceDate = int;
RaceDate DateOf(const RaceKey& key);
// "2026-11-14" or "20261114"; none for anything else.
std::optional<RaceDate> ParseRaceDate(const std::string& text);

class Day {
public:
    // request: --threshold for the charts, the alert rules and filters for
    // the movers, as movers takes them.
    explicit Day(const Request& request);

    // Takes the rows stored after the last one taken, in the order stored.
    // Returns their events, each a JSON object of one line ("event":
    // "stored"), made of the row alone.
    std::vector<std::string> Add(const std::vector<StoredRow>& rows);
    // Takes the alerts the watches kept; returns the events ("event":
    // "alert") of those not taken before. An alert whose snapshot is not
    // read yet waits for a later call.
    std::vector<std::string> AddAlerts(const std::vector<StoredAlert>& alerts);
    long long lastId() const;
    // The alerts to read next are those after this snapshot.
    long long alertsAfter() const;

    // The race days held, in order; the latest is the page's day unless
    // another is asked for.
    std::vector<RaceDate> Dates() const;
    std::optional<RaceDate> Latest() const;

    // The endpoints' documents, of the given day (the latest when none);
    // none for a race that is not held.
    std::string RacesJson(std::optional<RaceDate> date) const;
    std::string DatesJson() const;
    std::optional<std::string> HistoryJson(long long race) const;
    // show --format json of the race's latest snapshot: its tables cell by
    // cell, with their colour classes.
    std::optional<std::string> ShowJson(long long race) const;
    std::string MoversJson(std::optional<RaceDate> date) const;
    std::string AlertsJson(std::optional<RaceDate> date) const;
    std::optional<std::string> ChartSvg(long long race, odds::OddsTable table,
                                        const ChartWords& words) const;
    // The race's history, shared with the reader and built when first asked
    // after a new snapshot: none for a race not held.
    std::shared_ptr<const RaceHistory> Race(long long race) const;

private:
    struct Held {
        long long index = 0;  // the order of its first snapshot read, as history counts
        RaceDate date = 0;
        std::vector<StoredRow> rows;
        std::size_t latest = 0;  // in rows, the last in the history's order
        mutable std::shared_ptr<const RaceHistory> history;  // none until asked
        std::size_t alerts = 0;
    };
    struct Given {
        RaceKey key;
        StoredAlert stored;
        std::optional<int> announced;
        std::string json;
    };
    std::shared_ptr<const RaceHistory> HistoryOf(const Held& held) const;
    RaceDate DayOf(std::optional<RaceDate> date) const;
    // The races of the day, in the order read; under the lock.
    std::vector<const Held*> HeldOn(RaceDate day) const;

    Request request_;
    AlertRules rules_;
    mutable std::shared_mutex mutex_;
    std::map<RaceKey, Held> races_;
    std::map<long long, RaceKey> byIndex_;
    std::map<long long, std::pair<RaceKey, std::size_t>> byId_;  // snapshot id: race, row
    mutable std::mutex built_;                                   // the histories built when asked
    std::vector<Given> alerts_;
    std::set<std::tuple<long long, long long, int, int, int>> given_;
    long long read_ = 0;
    long long lastId_ = 0;
    long long alertsAfter_ = 0;
};

}  // namespace qodds::serve

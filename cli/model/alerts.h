// The alert rules that diff, history and watch share: which moves of a horse
// or pair between two snapshots of its race are worth telling, and by which
// rule. A move is measured in odds and in implied share: 1/odds normalised
// over the table's cells with odds, so that the takeout and the size of the
// field do not count and a long shot's wild odds weigh little.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/model/race_data.h"
#include "cli/model/request.h"
#include "odds/record.h"

namespace qodds {

enum class AlertRule { Threshold, SharePoints, PerMinute, RankJump, PairAnomaly };
// "threshold", "share_points", "per_minute", "rank_jump", "pair_anomaly": the
// names the options and the outputs give them.
const char* RuleKey(AlertRule rule);

struct AlertRules {
    // A fall in odds by at least this percentage (--threshold), as history
    // marks its sharp falls.
    double thresholdPct = 20.0;
    std::optional<double> sharePoints;   // a rise in implied share by N points or more
    std::optional<double> perMinutePct;  // a fall of N percent a minute or more
    std::optional<int> rankJump;         // up N places or more in popularity
    // A quinella pair crossing to RATIO times or more what the win market
    // implies for it (CompareQuinellaWithWin), from below in the older
    // snapshot: it fires once as the pair crosses, not at every snapshot after.
    std::optional<double> pairAnomaly;
    // Filters, which no rule overrides.
    int skipFavourites = 0;         // leave out the N lowest odds of the newer snapshot
    std::optional<double> maxOdds;  // leave out what stands above these odds now
    // A rule or filter beyond the threshold was given, even one that
    // changes nothing (--skip-favourites 0).
    bool asked = false;
    std::vector<odds::OddsTable> tables = {odds::OddsTable::Win, odds::OddsTable::BracketQuinella,
                                           odds::OddsTable::Quinella};
};

// One horse's or pair's move that met one rule or more.
struct Alert {
    odds::OddsTable table = odds::OddsTable::Win;
    std::size_t place = 0;  // its index in odds::TablePlaces(table)
    int first = 0;          // horse, bracket, or the pair's smaller member
    int second = 0;         // the pair's larger member; 0 in the win table
    double oddsBefore = 0;
    double oddsNow = 0;
    double changePct = 0;    // of the odds, negative for a fall
    double shareBefore = 0;  // implied share, in percent
    double shareNow = 0;
    double sharePoints = 0;      // shareNow - shareBefore
    std::optional<int> minutes;  // between the announcements, when both have a time
    int rankBefore = 0;
    int rankNow = 0;
    // A quinella pair's market against the win market's Harville figure,
    // measured only when the pair-anomaly rule is asked for.
    std::optional<double> ratioBefore;
    std::optional<double> ratioNow;
    std::vector<AlertRule> rules;  // those met, in the order of AlertRule
};

// Every move from before to after that the filters let through, measured,
// with the rules it meets (none, for most), per table in the order of
// rules.tables, each table's cells in the record's order. Only cells with
// odds in both snapshots are measured.
std::vector<Alert> MovesBetween(const odds::RaceRecord& before, const odds::RaceRecord& after,
                                const AlertRules& rules);

// The moves from before to after (two snapshots of one race, the earlier
// first) that the rules flag, per table in the order of rules.tables, each
// table's cells in the record's order. Only cells with odds in both
// snapshots are measured.
std::vector<Alert> FindAlerts(const odds::RaceRecord& before, const odds::RaceRecord& after,
                              const AlertRules& rules);

// The rules and filters the request asks for; its --kind for the tables.
AlertRules RulesOf(const Request& r);

// Whether a rule or filter beyond --threshold is asked for: diff and history
// then say which rule each alert met, and keep their plain output otherwise.
bool BeyondThreshold(const AlertRules& rules);

struct RaceHistory;

// The alerts along a race's snapshots: each move from one snapshot to the
// next that the rules flag.
class AlertMarks {
public:
    struct At {
        std::size_t snapshot = 0;  // the newer of the two, from 1
        Alert alert;
    };
    AlertMarks() = default;
    AlertMarks(const RaceHistory& race, const AlertRules& rules);

    bool any() const { return any_; }
    // Those of a horse or pair (by its index in odds::TablePlaces), in
    // snapshot order.
    const std::vector<At>& Of(odds::OddsTable table, std::size_t place) const;
    // The alert of the move into snapshot k, if the rules flagged it.
    const Alert* Find(odds::OddsTable table, std::size_t place, std::size_t k) const;

private:
    std::vector<std::vector<At>> byPlace_[3];
    bool any_ = false;
};

// The minutes from one announcement to the next, when both are times of
// the clock (advance odds) and the later is not earlier.
std::optional<int> MinutesBetween(const RaceFields& before, const RaceFields& after);

}  // namespace qodds

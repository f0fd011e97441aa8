// The popularity order of a table and the movement of odds between two
// announcements of the same races.
#pragma once

#include <optional>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/races.h"

namespace qodds {

// What a cell holds: odds above 0, or the reason it has none. rank and diff
// agree on it: only cells with odds are ranked and measured.
enum class CellState { Odds, NoOdds, Capped, Scratched, Void };
CellState StateOf(const Cell& c);

struct Ranked {
    Cell cell;
    int rank = 0;      // 1 for the lowest odds; equal odds share a rank
    double share = 0;  // 1/odds over the sum of 1/odds of the ranked entries
};

struct Ranking {
    std::vector<Ranked> ranked;  // lowest odds first, equal odds in table order
    std::vector<Cell> unranked;  // the cells without odds, in table order
};

Ranking RankTable(const odds::RaceRecord& record, odds::OddsTable table);

// The odds as a number, or nothing for a marker.
std::optional<double> OddsValue(const Cell& c);

struct Movement {
    Cell before;
    Cell after;
    std::optional<double> changePct;  // only when both sides have odds
    bool fell = false;                // fell by at least the threshold
    // The cell's state changed (it was scratched, is no longer sold, is
    // capped, has odds again): named by the new state, never measured.
    bool stateChanged = false;
    // Where rules beyond the threshold are asked for (MarkAlerts): the
    // index in RaceMovement::alerts of the cell's measure, when the filters
    // let it through, and whether it met a rule.
    std::optional<std::size_t> alert;
    bool alerted = false;
};

struct RaceMovement {
    const Race* before = nullptr;
    const Race* after = nullptr;
    std::vector<Movement> tables[3];  // win, bracket quinella, quinella
    std::vector<Alert> alerts;        // the measures MarkAlerts made
};

// A race that a file holds more than once: the copy compared is the one
// read last, which a drop of the file would also load last.
struct Duplicate {
    const Race* compared = nullptr;
    std::vector<const Race*> others;  // in the order read
};

struct Comparison {
    std::vector<RaceMovement> matched;  // in the order of the new list
    std::vector<const Race*> onlyBefore;
    std::vector<const Race*> onlyAfter;
    std::vector<Duplicate> duplicatesBefore;
    std::vector<Duplicate> duplicatesAfter;
};

// Races are matched by RaceKey; of a key that occurs more than once in a
// file, the copy read last is compared and the others are named.
Comparison CompareRaces(const std::vector<Race>& before, const std::vector<Race>& after,
                        double thresholdPct);

// Measures each matched race's moves by the alert rules, and marks the cells
// that meet one.
void MarkAlerts(Comparison& c, const AlertRules& rules);

}  // namespace qodds

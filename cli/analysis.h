// The popularity order of a table and the movement of odds between two
// announcements of the same races.
#pragma once

#include <optional>
#include <vector>

#include "cli/races.h"

namespace qodds {

struct Ranked {
    Cell cell;
    int rank = 0;      // 1 for the lowest odds; equal odds share a rank
    double share = 0;  // 1/odds over the sum of 1/odds of the ranked entries
};

struct Ranking {
    std::vector<Ranked> ranked;  // lowest odds first, equal odds in table order
    std::vector<Cell> unranked;  // markers and values of 0 or less, in table order
};

Ranking RankTable(const odds::RaceRecord& record, odds::OddsTable table);

// The odds as a number, or nothing for a marker.
std::optional<double> OddsValue(const Cell& c);

struct Movement {
    Cell before;
    Cell after;
    std::optional<double> changePct;  // only when both are numbers and the old one is above 0
    bool fell = false;                // fell by at least the threshold
};

struct RaceMovement {
    const Race* before = nullptr;
    const Race* after = nullptr;
    std::vector<Movement> tables[3];  // win, bracket quinella, quinella
};

struct Comparison {
    std::vector<RaceMovement> matched;  // in the order of the new list
    std::vector<const Race*> onlyBefore;
    std::vector<const Race*> onlyAfter;
};

// Races are matched by RaceKey; a key that occurs more than once in a file
// pairs its occurrences in list order.
Comparison CompareRaces(const std::vector<Race>& before, const std::vector<Race>& after,
                        double thresholdPct);

}  // namespace qodds

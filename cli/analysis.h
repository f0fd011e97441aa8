// The popularity order of a table and the movement of odds between two
// announcements of the same races.
#pragma once

#include <deque>
#include <map>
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
inline std::optional<double> OddsValue(const Cell& c) { return c.Value(); }

struct Movement {
    Cell before;
    Cell after;
    std::optional<double> changePct;  // only when both are numbers and the old one is above 0
    bool fell = false;                // both above 0 and down by at least the threshold
};

struct RaceMovement {
    const Race* before = nullptr;
    const Race* after = nullptr;
    std::vector<Movement> tables[3];  // win, bracket quinella, quinella
};

// The races of OLD, held to be matched with those of NEW as they come.
// Races are matched by RaceKey; a key that occurs more than once in a file
// pairs its occurrences in the order of OLD's list.
class RaceMatcher {
public:
    // OLD's records are copied; the races keep pointing at the copies.
    void AddOld(const odds::RaceRecord& record, int index, const Source& source);
    // The movement of a race of NEW against its match in OLD, if any.
    std::optional<RaceMovement> Match(const Race& after, double thresholdPct);
    // OLD's races that no race of NEW took, in OLD's list order.
    std::vector<const Race*> Unmatched() const;

private:
    std::deque<odds::RaceRecord> records_;
    std::deque<Race> races_;
    std::vector<const Race*> listOrder_;
    std::map<RaceKey, std::vector<const Race*>> pending_;
    bool ordered_ = false;
    void Order();
};

}  // namespace qodds

// What the signals of a stretch of race days were worth once the results
// are in: for each rule, how many horses and pairs it flagged, how many of
// them won their pool, and what a flat stake on each would have returned at
// the day's final odds; the favourites of each pool beside them as the
// baseline any rule has to beat.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/model/race_data.h"
#include "cli/model/results.h"

namespace qodds {

// A horse (second 0) or pair that a rule named in a race.
struct Flag {
    RaceKey race{};
    std::string rule;
    odds::OddsTable table = odds::OddsTable::Win;
    int first = 0, second = 0;
};

// A race's final snapshot of the day: its last record's cells, the entered
// count for the brackets.
struct FinalOdds {
    RaceKey race{};
    int entered = 0;
    std::vector<CellData> tables[3];  // win, bracket quinella, quinella
};

struct Tally {
    int flagged = 0;  // with a result to judge them by
    int won = 0;
    int unpriced = 0;   // won or lost, but with no final odds to stake at
    double staked = 0;  // one unit a flag with final odds
    double returned = 0;
    // returned / staked in %; none without a stake.
    std::optional<double> ReturnPct() const {
        if (staked <= 0) return std::nullopt;
        return returned / staked * 100.0;
    }
};

struct Report {
    // By rule, then by table (win, bracket quinella, quinella).
    std::map<std::string, Tally[3]> rules;
    Tally favourites[3];
    int races = 0;      // races with a result and a final snapshot
    int voidRaces = 0;  // left out: their stakes are returned
    int unjudged = 0;   // flags of races with no result
};

// Flags of races without a result are counted as unjudged; a void race's
// flags are left out. A flag wins by the pool's rule (results.h) and
// returns its final odds; a favourite is each pool's lowest final odds
// (equal odds all count). The type is named in full, as messages.h has a
// function Report that hides it where both are seen.
struct Report MakeReport(const std::vector<Flag>& flags, const std::vector<FinalOdds>& finals,
                         const std::vector<RaceResult>& results);

}  // namespace qodds

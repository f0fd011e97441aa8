// The day's movers: across every race, each horse's (or pair's) move from a
// race's first snapshot (or its last before --since) to its latest (at or
// before --at), steamers (backed: their implied share rose) and drifters
// (their share fell), the largest moves first. And the choice of snapshots
// that --at and --until make, which show, rank and history share.
#pragma once

#include <optional>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/history.h"

namespace qodds {

// Whether a snapshot had been announced by the time: forecast odds, made the
// day before, always; advance odds whose time is the clock's at or before
// it. date (YYYYMMDD), when given, keeps only races of that day.
bool AnnouncedBy(const odds::RaceRecord& record, std::optional<int> minutes,
                 std::optional<int> date);

struct Mover {
    const RaceHistory* race = nullptr;
    const Snapshot* from = nullptr;
    const Snapshot* to = nullptr;
    Alert move;  // its rules are those it meets, maybe none
};

struct MoversBoard {
    std::vector<Mover> steamers;  // the largest rise in share first
    std::vector<Mover> drifters;  // the largest fall in share first
};

// races must outlive the board. since: the move is measured from the last
// snapshot announced at or before it (the first snapshot when none was).
MoversBoard FindMovers(const std::vector<RaceHistory>& races, const AlertRules& rules,
                       std::optional<int> since);

}  // namespace qodds

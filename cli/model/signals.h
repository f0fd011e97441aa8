// What report judges: each race's history replayed through the alert rules
// as watch applies them (every move from one snapshot to the next), each
// horse or pair a rule flags counted once a race, and the race's final
// snapshot as the odds the flags and the favourites are staked at.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/history.h"
#include "cli/model/report.h"

namespace qodds {

// The rules that can flag under these settings, in the order of AlertRule:
// threshold always, the others when set.
std::vector<AlertRule> ActiveRules(const AlertRules& rules);

struct Signals {
    std::vector<Flag> flags;
    std::vector<FinalOdds> finals;
};

// The race's flags, first flag of each (rule, horse or pair) only, in the
// order found; and its final snapshot, every table of it.
void AddSignals(const RaceHistory& race, const AlertRules& rules, Signals& out);

}  // namespace qodds

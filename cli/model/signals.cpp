/*
 * Collects what MakeReport needs from race histories: AddSignals appends one race's flags and
 * final odds to out, so it must run once for each race.
 */
#include "cli/model/signals.h"

#include <set>
#include <tuple>

namespace qodds {

// Threshold is in the list whatever the settings; each other rule joins only when its setting is
// present.
std::vector<AlertRule> ActiveRules(const AlertRules& rules) {
    std::vector<AlertRule> out = {AlertRule::Threshold};
    if (rules.sharePoints) out.push_back(AlertRule::SharePoints);
    if (rules.perMinutePct) out.push_back(AlertRule::PerMinute);
    if (rules.rankJump) out.push_back(AlertRule::RankJump);
    if (rules.pairAnomaly) out.push_back(AlertRule::PairAnomaly);
    return out;
}

void AddSignals(const RaceHistory& race, const AlertRules& rules, Signals& out) {
    if (race.snapshots.empty()) return;
    const RaceKey key = race.fields().key;
    // Rules run on each neighbouring pair of snapshots and may fire again on the same horse or
    // pair; seen keeps one flag per rule, so it is staked once.
    std::set<std::tuple<int, int, int, int>> seen;  // rule, table, first, second
    for (std::size_t k = 1; k < race.snapshots.size(); ++k)
        for (const Alert& a :
             FindAlerts(*race.snapshots[k - 1].record, *race.snapshots[k].record, rules))
            for (AlertRule rule : a.rules)
                if (seen.emplace(int(rule), int(a.table), a.first, a.second).second)
                    out.flags.push_back(Flag{key, RuleKey(rule), a.table, a.first, a.second});
    const Snapshot& last = race.snapshots.back();
    FinalOdds f;
    f.race = key;
    f.entered = last.fields.entered;
    // The table's value is the index here, so the enum must count 0, 1, 2 in the order win,
    // bracket quinella, quinella that MakeReport reads.
    for (odds::OddsTable table : kTables)
        ForEachCell(*last.record, table,
                    [&](const CellData& c) { f.tables[std::size_t(table)].push_back(c); });
    out.finals.push_back(std::move(f));
}

}  // namespace qodds

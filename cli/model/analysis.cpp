/*
 * Ranks the cells of one odds table, and compares two lists of races cell by cell. Both sort cells
 * with StateOf first, so that only odds above 0 are ranked or given a percentage. CompareRaces
 * pairs the races by key and fills a Movement for each cell; MarkAlerts runs afterwards on that
 * result and writes into the same movements. The results point into the two race vectors passed
 * in, which must therefore outlive them and not be resized meanwhile.
 */
#include "cli/model/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qodds {

// A cell without a marker gives its number even when that is 0, which StateOf calls NoOdds.
std::optional<double> OddsValue(const Cell& c) {
    if (c.marker != odds::OddsMarker::None) return std::nullopt;
    return c.cell.value;
}

CellState StateOf(const Cell& c) {
    switch (c.marker) {
        case odds::OddsMarker::Capped:
            return CellState::Capped;
        case odds::OddsMarker::Scratched:
            return CellState::Scratched;
        case odds::OddsMarker::Void:
            return CellState::Void;
        case odds::OddsMarker::None:
            break;
    }
    // Asking for a value above 0 here is what keeps RankTable and Measure from dividing by 0.
    return c.cell.value > 0 ? CellState::Odds : CellState::NoOdds;
}

Ranking RankTable(const odds::RaceRecord& record, odds::OddsTable table) {
    Ranking r;
    double sum = 0;
    for (const Cell& c : TableCells(record, table)) {
        if (StateOf(c) == CellState::Odds) {
            r.ranked.push_back(Ranked{c, 0, 0});
            sum += 1.0 / c.cell.value;
        } else {
            r.unranked.push_back(c);
        }
    }
    std::stable_sort(r.ranked.begin(), r.ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.cell.cell.value < b.cell.cell.value;
    });
    for (std::size_t k = 0; k < r.ranked.size(); ++k) {
        Ranked& e = r.ranked[k];
        // Equal odds repeat the rank before them and the next rank skips: 2.0, 3.0, 3.0, 5.0 rank
        // 1, 2, 2, 4.
        e.rank = (k > 0 && e.cell.cell.value == r.ranked[k - 1].cell.cell.value)
                     ? r.ranked[k - 1].rank
                     : int(k) + 1;
        // The shares of a table add up to 1: odds of 2.0 and 4.0 give a sum of 0.75, and shares of
        // 0.667 and 0.333.
        e.share = (1.0 / e.cell.cell.value) / sum;
    }
    return r;
}

namespace {

// The copy of each key that is compared (the last read, the highest store
// index), and the keys held more than once.
std::map<RaceKey, const Race*> Compared(const std::vector<Race>& races,
                                        std::vector<Duplicate>& duplicates) {
    std::map<RaceKey, std::vector<const Race*>> byKey;
    for (const Race& r : races) byKey[KeyOf(*r.record)].push_back(&r);
    std::map<RaceKey, const Race*> compared;
    for (auto& [key, copies] : byKey) {
        std::sort(copies.begin(), copies.end(),
                  [](const Race* a, const Race* b) { return a->index < b->index; });
        compared[key] = copies.back();
        if (copies.size() > 1)
            duplicates.push_back(Duplicate{
                copies.back(), std::vector<const Race*>(copies.begin(), copies.end() - 1)});
    }
    // The map was walked in key order; this puts the duplicates in store order instead.
    std::sort(duplicates.begin(), duplicates.end(), [](const Duplicate& a, const Duplicate& b) {
        return a.compared->index < b.compared->index;
    });
    return compared;
}

Movement Measure(const Cell& a, const Cell& b, double thresholdPct) {
    Movement mv{a, b, std::nullopt, false, false, std::nullopt, false};
    const CellState sa = StateOf(a);
    const CellState sb = StateOf(b);
    if (sa == CellState::Odds && sb == CellState::Odds) {
        // Relative to the old odds: 10.0 to 8.0 is -20, which counts as fallen at a threshold of
        // 20.
        mv.changePct = (b.cell.value - a.cell.value) / a.cell.value * 100.0;
        // A hair of rounding must not keep a fall of exactly the threshold
        // from counting; odds that stayed did not fall, whatever the threshold.
        mv.fell = *mv.changePct < 0 && *mv.changePct <= -thresholdPct + 1e-9;
    } else {
        mv.stateChanged = sa != sb;
    }
    return mv;
}

}  // namespace

Comparison CompareRaces(const std::vector<Race>& before, const std::vector<Race>& after,
                        double thresholdPct) {
    Comparison out;
    const std::map<RaceKey, const Race*> old = Compared(before, out.duplicatesBefore);
    const std::map<RaceKey, const Race*> now = Compared(after, out.duplicatesAfter);
    // MarkAlerts picks a table by int(a.table), so this order must match the enum's values.
    const odds::OddsTable tables[3] = {odds::OddsTable::Win, odds::OddsTable::BracketQuinella,
                                       odds::OddsTable::Quinella};
    for (const Race& r : after) {
        const RaceKey key = KeyOf(*r.record);
        // The map points into this same vector, so comparing addresses tells the chosen copy from
        // others with an equal key.
        if (now.at(key) != &r) continue;  // a copy that is not compared
        const auto it = old.find(key);
        if (it == old.end()) {
            out.onlyAfter.push_back(&r);
            continue;
        }
        RaceMovement m;
        m.before = it->second;
        m.after = &r;
        for (int t = 0; t < 3; ++t) {
            const std::vector<Cell> a = TableCells(*m.before->record, tables[t]);
            const std::vector<Cell> b = TableCells(*m.after->record, tables[t]);
            // Cells are paired by position alone, which relies on TableCells giving both records
            // the same cells in the same order.
            for (std::size_t k = 0; k < a.size(); ++k)
                m.tables[t].push_back(Measure(a[k], b[k], thresholdPct));
        }
        out.matched.push_back(std::move(m));
    }
    for (const Race& r : before) {
        const RaceKey key = KeyOf(*r.record);
        if (old.at(key) == &r && !now.count(key)) out.onlyBefore.push_back(&r);
    }
    return out;
}

void MarkAlerts(Comparison& c, const AlertRules& rules) {
    for (RaceMovement& m : c.matched) {
        m.alerts = MovesBetween(*m.before->record, *m.after->record, rules);
        for (std::size_t k = 0; k < m.alerts.size(); ++k) {
            const Alert& a = m.alerts[k];
            std::vector<Movement>& moves = m.tables[int(a.table)];
            // A measure whose place does not hold the same horse or pair stays in the alerts but
            // marks no cell.
            if (a.place >= moves.size() || moves[a.place].before.first != a.first ||
                moves[a.place].before.second != a.second)
                continue;
            moves[a.place].alert = k;
            // A measure that met no rule is still linked to its cell, only not flagged.
            moves[a.place].alerted = !a.rules.empty();
        }
    }
}

}  // namespace qodds

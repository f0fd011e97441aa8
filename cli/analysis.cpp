#include "cli/analysis.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qodds {

std::optional<double> OddsValue(const Cell& c) {
    if (c.marker != odds::OddsMarker::None) return std::nullopt;
    return c.cell.value;
}

Ranking RankTable(const odds::RaceRecord& record, odds::OddsTable table) {
    Ranking r;
    double sum = 0;
    for (const Cell& c : TableCells(record, table)) {
        const std::optional<double> v = OddsValue(c);
        if (v && *v > 0) {
            r.ranked.push_back(Ranked{c, 0, 0});
            sum += 1.0 / *v;
        } else {
            r.unranked.push_back(c);
        }
    }
    std::stable_sort(r.ranked.begin(), r.ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.cell.cell.value < b.cell.cell.value;
    });
    for (std::size_t k = 0; k < r.ranked.size(); ++k) {
        Ranked& e = r.ranked[k];
        e.rank = (k > 0 && e.cell.cell.value == r.ranked[k - 1].cell.cell.value)
                     ? r.ranked[k - 1].rank
                     : int(k) + 1;
        e.share = (1.0 / e.cell.cell.value) / sum;
    }
    return r;
}

Comparison CompareRaces(const std::vector<Race>& before, const std::vector<Race>& after,
                        double thresholdPct) {
    Comparison out;
    std::map<RaceKey, std::vector<const Race*>> pending;
    for (const Race& r : before) pending[KeyOf(*r.record)].push_back(&r);
    std::vector<const Race*> used;
    for (const Race& r : after) {
        auto it = pending.find(KeyOf(*r.record));
        if (it == pending.end() || it->second.empty()) {
            out.onlyAfter.push_back(&r);
            continue;
        }
        RaceMovement m;
        m.before = it->second.front();
        m.after = &r;
        it->second.erase(it->second.begin());
        used.push_back(m.before);
        const odds::OddsTable tables[3] = {odds::OddsTable::Win, odds::OddsTable::BracketQuinella,
                                           odds::OddsTable::Quinella};
        for (int t = 0; t < 3; ++t) {
            const std::vector<Cell> a = TableCells(*m.before->record, tables[t]);
            const std::vector<Cell> b = TableCells(*m.after->record, tables[t]);
            for (std::size_t k = 0; k < a.size(); ++k) {
                Movement mv{a[k], b[k], std::nullopt, false};
                const std::optional<double> va = OddsValue(a[k]);
                const std::optional<double> vb = OddsValue(b[k]);
                if (va && vb && *va > 0) {
                    mv.changePct = (*vb - *va) / *va * 100.0;
                    // A hair of rounding must not keep a fall of exactly the
                    // threshold from counting.
                    mv.fell = *mv.changePct <= -thresholdPct + 1e-9;
                }
                m.tables[t].push_back(mv);
            }
        }
        out.matched.push_back(std::move(m));
    }
    for (const Race& r : before)
        if (std::find(used.begin(), used.end(), &r) == used.end()) out.onlyBefore.push_back(&r);
    return out;
}

}  // namespace qodds

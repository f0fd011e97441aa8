/*
 * Ranks one table of a race by its odds, and pairs the races of an old set with those of a new one
 * to measure how each cell moved. RaceMatcher works in two phases. AddOld stores each old race and
 * puts it in list order; the first Match then sorts them into queues by key and takes one race
 * from a queue per call. Add every old race before matching, because a later AddOld makes the next
 * Match rebuild the queues with the taken races in them again.
 */
#include "cli/analysis.h"

#include <algorithm>

#include "cli/history.h"
#include "winplat/base/sorted_list.h"

namespace qodds {

// Odds of 2.0, 4.0 and 4.0 sum to 1.0 in reciprocals, so the shares are 0.5, 0.25 and 0.25 and the
// ranks 1, 2 and 2; a next entry would rank 4.
Ranking RankTable(const odds::RaceRecord& record, odds::OddsTable table) {
    Ranking r;
    double sum = 0;
    for (const Cell& c : TableCells(record, table)) {
        const std::optional<double> v = c.Value();
        if (v && *v > 0) {
            r.ranked.push_back(Ranked{c, 0, 0});
            sum += 1.0 / *v;
        } else {
            r.unranked.push_back(c);
        }
    }
    std::stable_sort(r.ranked.begin(), r.ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.cell.tenths < b.cell.tenths;
    });
    for (std::size_t k = 0; k < r.ranked.size(); ++k) {
        Ranked& e = r.ranked[k];
        e.rank = (k > 0 && e.cell.tenths == r.ranked[k - 1].cell.tenths) ? r.ranked[k - 1].rank
                                                                         : int(k) + 1;
        e.share = (1.0 / e.cell.cell.value) / sum;
    }
    return r;
}

// Deques keep their elements in place when they grow at the end, so the pointers in listOrder_ and
// the races' links to their records stay good.
void RaceMatcher::AddOld(const odds::RaceRecord& record, int index, const Source& source) {
    records_.push_back(record);
    races_.push_back(MakeRace(records_.back(), index, source));
    const Race* race = &races_.back();
    const auto pos =
        winplat::SortedInsertPosition(listOrder_.begin(), listOrder_.end(), race->label,
                                      [](const Race* r) -> std::string_view { return r->label; });
    listOrder_.insert(pos, race);
    ordered_ = false;
}

void RaceMatcher::Order() {
    if (ordered_) return;
    pending_.clear();
    for (const Race* r : listOrder_) pending_[r->fields.key].push_back(r);
    ordered_ = true;
}

// The result points at the caller's race and at one held here, so both must outlive it. Nothing is
// returned once the key's queue is empty.
std::optional<RaceMovement> RaceMatcher::Match(const Race& after, double thresholdPct) {
    Order();
    auto it = pending_.find(after.fields.key);
    if (it == pending_.end() || it->second.empty()) return std::nullopt;
    RaceMovement m;
    m.before = it->second.front();
    m.after = &after;
    it->second.erase(it->second.begin());
    for (int t = 0; t < 3; ++t) {
        const odds::OddsTable table = kTables[t];
        const int count = CellCount(table);
        m.tables[t].reserve(std::size_t(count));
        for (int k = 0; k < count; ++k) {
            Movement mv{ReadCell(*m.before->record, table, k), ReadCell(*after.record, table, k),
                        std::nullopt, false};
            mv.changePct = ChangePct(mv.before, mv.after);
            mv.fell = IsSharpFall(mv.before, mv.after, thresholdPct);
            m.tables[t].push_back(mv);
        }
    }
    return m;
}

std::vector<const Race*> RaceMatcher::Unmatched() const {
    std::vector<const Race*> out;
    for (const Race* r : listOrder_) {
        const auto it = pending_.find(r->fields.key);
        if (!ordered_ || (it != pending_.end() &&
                          std::find(it->second.begin(), it->second.end(), r) != it->second.end()))
            out.push_back(r);
    }
    return out;
}

}  // namespace qodds

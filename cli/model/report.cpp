/*
 * Scores flags and favourites against race results. MakeReport indexes results and final odds by
 * race key, then makes two passes: one over the flags, one over the final snapshots for the
 * baseline. Both judge with Won and book through Count, so rules and favourites are measured
 * alike.
 */
#include "cli/model/report.h"

#include <algorithm>

namespace qodds {
namespace {

std::size_t Slot(odds::OddsTable t) {
    return t == odds::OddsTable::Win ? 0 : t == odds::OddsTable::BracketQuinella ? 1 : 2;
}

bool Won(const RaceResult& r, odds::OddsTable table, int first, int second, int entered) {
    switch (table) {
        case odds::OddsTable::Win:
            return WonWin(r, first);
        case odds::OddsTable::BracketQuinella:
            return WonBracketQuinella(r, first, second, entered);
        case odds::OddsTable::Quinella:
            break;
    }
    return WonQuinella(r, first, second);
}

std::optional<double> FinalOf(const FinalOdds& f, odds::OddsTable table, int first, int second) {
    // Cells hold a pair smaller member first, so 7-3 is looked up as 3-7. A single horse keeps its
    // 0 second; sorting it too would look for 0-5 instead of 5-0.
    const int lo = second == 0 ? first : std::min(first, second);
    const int hi = second == 0 ? 0 : std::max(first, second);
    for (const CellData& c : f.tables[Slot(table)])
        if (c.first == lo && c.second == hi)
            return c.Value() && *c.Value() > 0 ? c.Value() : std::nullopt;
    return std::nullopt;
}

void Count(Tally& t, bool won, std::optional<double> odds) {
    ++t.flagged;
    if (won) ++t.won;
    // A flag without odds counts as flagged and perhaps won, but stakes nothing, so it leaves the
    // return unchanged. Three flags, one unpriced and another won at 4.5, give 2 staked, 4.5
    // returned, 225%.
    if (!odds) {
        ++t.unpriced;
        return;
    }
    t.staked += 1;
    if (won) t.returned += *odds;
}

}  // namespace

Report MakeReport(const std::vector<Flag>& flags, const std::vector<FinalOdds>& finals,
                  const std::vector<RaceResult>& results) {
    Report rep;
    std::map<RaceKey, const RaceResult*> resultOf;
    // A later result for the same race replaces the earlier one.
    for (const RaceResult& r : results) resultOf[r.key] = &r;
    std::map<RaceKey, const FinalOdds*> finalOf;
    for (const FinalOdds& f : finals) finalOf[f.race] = &f;

    for (const Flag& f : flags) {
        const auto r = resultOf.find(f.race);
        if (r == resultOf.end()) {
            ++rep.unjudged;
            continue;
        }
        if (r->second->isVoid) continue;
        const auto fin = finalOf.find(f.race);
        const int entered = fin == finalOf.end() ? 0 : fin->second->entered;
        const auto odds =
            fin == finalOf.end() ? std::nullopt : FinalOf(*fin->second, f.table, f.first, f.second);
        Count(rep.rules[f.rule][Slot(f.table)],
              Won(*r->second, f.table, f.first, f.second, entered), odds);
    }
    for (const FinalOdds& f : finals) {
        const auto r = resultOf.find(f.race);
        if (r == resultOf.end()) continue;
        if (r->second->isVoid) {
            ++rep.voidRaces;
            continue;
        }
        ++rep.races;
        for (odds::OddsTable table : kTables) {
            const auto& cells = f.tables[Slot(table)];
            std::optional<double> lowest;
            for (const CellData& c : cells)
                if (c.Value() && *c.Value() > 0 && (!lowest || *c.Value() < *lowest))
                    lowest = c.Value();
            if (!lowest) continue;
            // Equality can be exact because lowest is a copy of one of these values. Two horses at
            // 2.1 are both favourites and stake a unit each.
            for (const CellData& c : cells)
                if (c.Value() && *c.Value() == *lowest)
                    Count(rep.favourites[Slot(table)],
                          Won(*r->second, table, c.first, c.second, f.entered), lowest);
        }
    }
    return rep;
}

}  // namespace qodds

/*
 * Decides which snapshots count as announced by a given time, and ranks how far each horse or pair
 * moved between two snapshots of a race. FindMovers picks a start for each race, measures to its
 * last snapshot through MovesBetween, and splits the moves by the sign of the share change before
 * sorting. The board points into the races it was given.
 */
#include "cli/model/movers.h"

#include <algorithm>
#include <cmath>

namespace qodds {
namespace {

// A move smaller than this in share points is no move: the odds' rounding
// to a tenth shifts every share by a little.
constexpr double kNoMove = 0.005;

}  // namespace

bool AnnouncedBy(const odds::RaceRecord& record, std::optional<int> minutes,
                 std::optional<int> date) {
    const RaceFields f = ReadRaceFields(record);
    // The date is compared as one number: 5 March 2024 is 20240305. A record without a valid date
    // fails whenever a date is asked for.
    if (date && (!f.date || f.date->year * 10000 + f.date->month * 100 + f.date->day != *date))
        return false;
    if (!minutes || f.oddsKind == OddsKind::Forecast) return true;
    // Advance odds without a valid time do not count as announced.
    return f.announced && *f.announced <= *minutes;
}

MoversBoard FindMovers(const std::vector<RaceHistory>& races, const AlertRules& rules,
                       std::optional<int> since) {
    MoversBoard board;
    for (const RaceHistory& race : races) {
        const std::vector<Snapshot>& s = race.snapshots;
        if (s.size() < 2) continue;
        std::size_t from = 0;
        // Runs to the end without a break, so the last match wins; with none, from stays at the
        // first snapshot.
        if (since)
            for (std::size_t k = 0; k < s.size(); ++k)
                if (s[k].fields.oddsKind == OddsKind::Forecast ||
                    (s[k].fields.announced && *s[k].fields.announced <= *since))
                    from = k;
        const std::size_t to = s.size() - 1;
        // The start is already the latest snapshot, so there is no move to measure.
        if (from >= to) continue;
        for (Alert& m : MovesBetween(*s[from].record, *s[to].record, rules)) {
            // Also keeps a change of exactly 0 from landing among the drifters.
            if (std::fabs(m.sharePoints) < kNoMove) continue;
            Mover mover{&race, &s[from], &s[to], std::move(m)};
            (mover.move.sharePoints > 0 ? board.steamers : board.drifters)
                .push_back(std::move(mover));
        }
    }
    // Ties by the change in odds, then as the races are listed.
    std::stable_sort(board.steamers.begin(), board.steamers.end(),
                     [](const Mover& a, const Mover& b) {
                         if (a.move.sharePoints != b.move.sharePoints)
                             return a.move.sharePoints > b.move.sharePoints;
                         // The lower change in odds comes first here; the drifters below use the
                         // reverse.
                         return a.move.changePct < b.move.changePct;
                     });
    std::stable_sort(board.drifters.begin(), board.drifters.end(),
                     [](const Mover& a, const Mover& b) {
                         if (a.move.sharePoints != b.move.sharePoints)
                             return a.move.sharePoints < b.move.sharePoints;
                         return a.move.changePct > b.move.changePct;
                     });
    return board;
}

}  // namespace qodds

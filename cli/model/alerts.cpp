/*
 * Measures how each horse's or pair's odds moved between two snapshots of a race and decides which
 * alert rules the move meets. MovesBetween ranks both records table by table, matches cells by
 * their index in odds::TablePlaces, applies the filters and then tests the rules. FindAlerts keeps
 * only the moves that met a rule, and AlertMarks runs it over neighbouring snapshots and files the
 * results by table and place. That index ties the steps together, so whatever is stored per cell
 * must keep the order of TablePlaces.
 */
#include "cli/model/alerts.h"

#include "cli/model/analysis.h"
#include "cli/model/history.h"
#include "cli/model/market.h"

namespace qodds {
namespace {

// A hair of rounding must not keep a move of exactly the limit from counting.
constexpr double kHair = 1e-9;

// A cell that RankTable does not return keeps the defaults; ranked tells it apart, so its zero
// odds are never used as a divisor.
struct Standing {
    double odds = 0;
    double share = 0;  // percent
    int rank = 0;
    bool ranked = false;
};

// Each cell's odds, share and rank, by its place in the record's order.
std::vector<Standing> StandingsOf(const odds::RaceRecord& record, odds::OddsTable table) {
    // Callers index this by place, so CellCount must not be smaller than the number of
    // TablePlaces.
    std::vector<Standing> out(std::size_t(CellCount(table)));
    const Ranking ranking = RankTable(record, table);
    const auto places = odds::TablePlaces(table);
    for (const Ranked& r : ranking.ranked)
        for (std::size_t k = 0; k < places.size(); ++k)
            if (places[k].first == r.cell.first && places[k].second == r.cell.second) {
                // The ranking's share is a fraction: 0.25 becomes 25 percent.
                out[k] = Standing{r.cell.cell.value, r.share * 100.0, r.rank, true};
                break;
            }
    return out;
}

// Each quinella pair's ratio of market to Harville probability, by its place
// in the record's order; none where the pair or a horse of it has no odds.
std::vector<std::optional<double>> PairRatiosOf(const odds::RaceRecord& record) {
    std::vector<CellData> win, quinella;
    ForEachCell(record, odds::OddsTable::Win, [&](const CellData& c) { win.push_back(c); });
    ForEachCell(record, odds::OddsTable::Quinella,
                [&](const CellData& c) { quinella.push_back(c); });
    const auto places = odds::TablePlaces(odds::OddsTable::Quinella);
    std::vector<std::optional<double>> out(places.size());
    for (const PairAgainstWin& p : CompareQuinellaWithWin(win, quinella))
        for (std::size_t k = 0; k < places.size(); ++k)
            if (places[k].first == p.first && places[k].second == p.second) {
                out[k] = p.ratio;
                break;
            }
    return out;
}

}  // namespace

const char* RuleKey(AlertRule rule) {
    switch (rule) {
        case AlertRule::Threshold:
            return "threshold";
        case AlertRule::SharePoints:
            return "share_points";
        case AlertRule::PerMinute:
            return "per_minute";
        case AlertRule::RankJump:
            return "rank_jump";
        case AlertRule::PairAnomaly:
            break;
    }
    // PairAnomaly leaves the switch for this line, so there is a return on every path without a
    // default case.
    return "pair_anomaly";
}

AlertRules RulesOf(const Request& r) {
    AlertRules rules;
    rules.thresholdPct = r.threshold;
    rules.sharePoints = r.sharePoints;
    rules.perMinutePct = r.perMinute;
    rules.rankJump = r.rankJump;
    rules.pairAnomaly = r.pairAnomaly;
    rules.skipFavourites = r.skipFavourites;
    rules.maxOdds = r.maxOdds;
    rules.asked = r.moreRules;
    // A requested table replaces the default three; otherwise they stay.
    if (r.table) rules.tables = {*r.table};
    return rules;
}

bool BeyondThreshold(const AlertRules& rules) {
    return rules.asked || rules.sharePoints || rules.perMinutePct || rules.rankJump ||
           rules.skipFavourites > 0 || rules.maxOdds;
}

AlertMarks::AlertMarks(const RaceHistory& race, const AlertRules& rules) {
    // Only the tables in the rules get slots; the others stay empty, and Of answers for them with
    // its empty list.
    for (odds::OddsTable t : rules.tables) byPlace_[int(t)].resize(odds::TablePlaces(t).size());
    const std::vector<Snapshot>& s = race.snapshots;
    // Starts at the second snapshot, so a race with none or one yields no alerts. Rising k keeps
    // each cell's list in snapshot order.
    for (std::size_t k = 1; k < s.size(); ++k)
        for (Alert& a : FindAlerts(*s[k - 1].record, *s[k].record, rules)) {
            any_ = true;
            byPlace_[int(a.table)][a.place].push_back(At{k, std::move(a)});
        }
}

// The reference points into this object, or to a shared empty list when the place is out of range.
const std::vector<AlertMarks::At>& AlertMarks::Of(odds::OddsTable table, std::size_t place) const {
    static const std::vector<At> none;
    const auto& lines = byPlace_[int(table)];
    return place < lines.size() ? lines[place] : none;
}

const Alert* AlertMarks::Find(odds::OddsTable table, std::size_t place, std::size_t k) const {
    for (const At& at : Of(table, place))
        if (at.snapshot == k) return &at.alert;
    return nullptr;
}

// Equal times give 0, which the per-minute rule must exclude before it divides.
std::optional<int> MinutesBetween(const RaceFields& before, const RaceFields& after) {
    if (!before.announced || !after.announced || *after.announced < *before.announced)
        return std::nullopt;
    return *after.announced - *before.announced;
}

std::vector<Alert> FindAlerts(const odds::RaceRecord& before, const odds::RaceRecord& after,
                              const AlertRules& rules) {
    std::vector<Alert> alerts = MovesBetween(before, after, rules);
    std::erase_if(alerts, [](const Alert& a) { return a.rules.empty(); });
    return alerts;
}

std::vector<Alert> MovesBetween(const odds::RaceRecord& before, const odds::RaceRecord& after,
                                const AlertRules& rules) {
    std::vector<Alert> alerts;
    const std::optional<int> minutes =
        MinutesBetween(ReadRaceFields(before), ReadRaceFields(after));
    for (odds::OddsTable table : rules.tables) {
        const std::vector<Standing> was = StandingsOf(before, table);
        const std::vector<Standing> now = StandingsOf(after, table);
        const auto places = odds::TablePlaces(table);
        std::vector<std::optional<double>> ratioWas, ratioNow;
        // Filled only here, so a non-empty ratioNow below also means that pairAnomaly holds a
        // value.
        if (rules.pairAnomaly && table == odds::OddsTable::Quinella) {
            ratioWas = PairRatiosOf(before);
            ratioNow = PairRatiosOf(after);
        }
        for (std::size_t k = 0; k < places.size(); ++k) {
            const Standing& a = was[k];
            const Standing& b = now[k];
            if (!a.ranked || !b.ranked) continue;
            // Goes by the newer rank: with 2, cells now ranked 1 or 2 are left out wherever they
            // stood before.
            if (b.rank <= rules.skipFavourites) continue;
            if (rules.maxOdds && b.odds > *rules.maxOdds + kHair) continue;
            Alert alert;
            alert.table = table;
            alert.place = k;
            alert.first = places[k].first;
            alert.second = places[k].second;
            alert.oddsBefore = a.odds;
            alert.oddsNow = b.odds;
            alert.changePct = (b.odds - a.odds) / a.odds * 100.0;
            alert.shareBefore = a.share;
            alert.shareNow = b.share;
            alert.sharePoints = b.share - a.share;
            alert.minutes = minutes;
            alert.rankBefore = a.rank;
            alert.rankNow = b.rank;
            // SharpFall takes odds in whole tenths. Adding 0.5 rounds to the nearest, since the
            // cast alone would cut a product just under 23 to 22.
            if (SharpFall(rules.thresholdPct)(
                    OddsPoint{int(a.odds * 10 + 0.5), odds::OddsMarker::None},
                    OddsPoint{int(b.odds * 10 + 0.5), odds::OddsMarker::None}))
                alert.rules.push_back(AlertRule::Threshold);
            // With a limit of 0 the rounding allowance would let an unchanged share through, hence
            // the second test.
            if (rules.sharePoints && alert.sharePoints >= *rules.sharePoints - kHair &&
                alert.sharePoints > 0)
                alert.rules.push_back(AlertRule::SharePoints);
            // Odds from 10.0 to 7.5 in 5 minutes are a change of -25 percent, or a fall of 5
            // percent a minute.
            if (rules.perMinutePct && minutes && *minutes > 0 && alert.changePct < 0 &&
                -alert.changePct / *minutes >= *rules.perMinutePct - kHair)
                alert.rules.push_back(AlertRule::PerMinute);
            // A smaller rank is more popular: from 7 to 3 is a jump of 4.
            if (rules.rankJump && a.rank - b.rank >= *rules.rankJump)
                alert.rules.push_back(AlertRule::RankJump);
            if (!ratioNow.empty()) {
                alert.ratioBefore = ratioWas[k];
                alert.ratioNow = ratioNow[k];
                // Both sides use the same shifted limit, so a ratio is either below it or has
                // reached it. With a limit of 1.5, 1.4 to 1.6 fires, and 1.6 to 1.7 does not.
                if (alert.ratioBefore && alert.ratioNow &&
                    *alert.ratioBefore < *rules.pairAnomaly - kHair &&
                    *alert.ratioNow >= *rules.pairAnomaly - kHair)
                    alert.rules.push_back(AlertRule::PairAnomaly);
            }
            // Kept even when no rule was met; FindAlerts drops those.
            alerts.push_back(std::move(alert));
        }
    }
    return alerts;
}

}  // namespace qodds

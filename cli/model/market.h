// What the odds of the three pools say about the market as a whole: how far
// a pool's book is from what its payout rate implies, each runner's or
// pair's probability with the takeout removed, the brackets against the
// quinella pairs they cover, and the quinella market against what the win
// market implies for the same pairs.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "cli/model/race_data.h"

namespace qodds {

// The share of each pool paid back to the bettors. The racing body has
// changed its rates before, so they are data, not constants of the code.
struct PayoutRates {
    double win = 0.80;
    double bracketQuinella = 0.775;
    double quinella = 0.775;
    double Of(odds::OddsTable table) const;
};

// A horse's or pair's odds and what they imply.
struct Implied {
    int first = 0;
    int second = 0;  // 0 in the win table
    double odds = 0;
    double probability = 0;  // 1/odds over the sum of 1/odds of the pool
    double fairOdds = 0;     // 1/probability: the odds without the takeout
};

// How far a book may stand from the one its payout rate implies before the
// table is taken for capped, void or damaged: odds are rounded down to the
// tenth and the cap hides the longest prices, so a sound table is never
// exact.
inline constexpr double kBookTolerancePct = 10.0;

struct PoolFigures {
    odds::OddsTable table = odds::OddsTable::Win;
    int priced = 0;  // cells with odds above 0
    int capped = 0;  // cells at the table's cap, whose odds the record does not hold
    // Sum of 1/odds over the priced cells, in %; 0 with none.
    double bookPct = 0;
    // 100 / the payout rate: the book of a pool whose odds were not rounded.
    double expectedBookPct = 0;
    // The book is further than kBookTolerancePct from the expected one (in
    // % of it), or the table has no odds at all.
    bool suspect = false;
    std::vector<Implied> implied;  // lowest odds first, equal odds in table order
    int topN = 0;
    double topShare = 0;  // summed probability of the topN favourites
    // The largest step between consecutive favourites, as the ratio of the
    // longer odds to the shorter; afterRank is the place before the step
    // (0 when fewer than two are priced).
    int cliffAfterRank = 0;
    double cliffRatio = 0;
};

// The figures of one table's cells (in the record's order).
PoolFigures PoolOf(std::span<const CellData> cells, odds::OddsTable table, const PayoutRates& rates,
                   int topN = 3);
// The same figures read straight from a record's fields, for a writer of
// every race of a season: each field read once, no cell made, implied left
// empty (the rest as PoolOf gives it).
PoolFigures PoolFiguresOf(const odds::RaceRecord& record, odds::OddsTable table,
                          const PayoutRates& rates, int topN = 3);
// Of those only the book's: bookPct, expectedBookPct, suspect, priced and
// capped (topN 0, no favourites, no step).
PoolFigures BookOf(const odds::RaceRecord& record, odds::OddsTable table, const PayoutRates& rates);
// The book alone (PoolOf's bookPct).
double BookPctOf(const odds::RaceRecord& record, odds::OddsTable table);

// The bracket, 1 to 8, of horse 1 to runners when runners horses were drawn:
// one horse a bracket up to 8 runners; beyond, runners / 8 horses in each
// bracket and one more in each of the last runners % 8, numbered in order.
// 0 for a horse outside the field.
int BracketOf(int horse, int runners);
// The horses of each bracket (index 1 to 8; 0 unused).
std::array<std::vector<int>, odds::kBrackets + 1> BracketMembers(int runners);

struct BracketAgainstQuinella {
    int a = 0, b = 0;  // a <= b
    std::optional<double> bracketOdds;
    // 1 / the sum of 1/odds of the quinella pairs the bracket pair covers
    // that have odds; none when no covered pair has.
    std::optional<double> synthetic;
    int pairs = 0;  // covered pairs with odds
    // (bracket / synthetic - 1) in %: above 0 the bracket pays more for the
    // same outcomes, below 0 the pairs bought one by one do.
    std::optional<double> differencePct;
};

// Each bracket pair that exists for the field (a same-bracket pair only
// where the bracket holds two horses or more), in the record's order. A
// scratched horse's pairs are left out of the synthetic odds.
std::vector<BracketAgainstQuinella> CompareBracketsWithQuinella(std::span<const CellData> win,
                                                                std::span<const CellData> bracket,
                                                                std::span<const CellData> quinella,
                                                                int runners);

struct PairAgainstWin {
    int first = 0, second = 0;
    double odds = 0;
    double market = 0;    // the pair's normalised probability in the quinella pool
    double harville = 0;  // the same as the win market implies it
    double ratio = 0;     // market / harville: above 1 the pair is backed beyond it
};

// The quinella pairs with odds whose two horses have win odds, with the
// probability the win market implies for them finishing first and second in
// either order (Harville: p_i p_j / (1 - p_i) + p_j p_i / (1 - p_j), from
// the normalised win probabilities), both sides normalised over these pairs
// so that they compare like with like.
std::vector<PairAgainstWin> CompareQuinellaWithWin(std::span<const CellData> win,
                                                   std::span<const CellData> quinella);

// The ratio a pair needs to be taken as backed beyond the win market (or
// below 1/it, under) where the user names none.
inline constexpr double kPairAnomaly = 1.5;
// Whether a ratio to the win market is at or beyond anomaly (over), or at or
// below 1/anomaly (under), as far as its two decimals shown tell: a ratio
// of 3/2 worked out as 1.4999... is shown 1.50 and counts as 1.5.
bool OverBacked(double ratio, double anomaly);
bool UnderBacked(double ratio, double anomaly);

// Each quinella pair's ratio to the win market in one record, as
// CompareQuinellaWithWin gives it, by its two horses (smaller first); none
// where the pair or either horse has no odds.
class WinMarketRatios {
public:
    explicit WinMarketRatios(const odds::RaceRecord& record);
    // Inline: the history asks it of every pair at every snapshot.
    std::optional<double> Of(int first, int second) const {
        if (first < 1 || second > odds::kHorses || first >= second) return std::nullopt;
        const double r = ratio_[std::size_t(first)][std::size_t(second)];
        if (r > 0) return r;
        return std::nullopt;
    }

private:
    std::array<std::array<double, odds::kHorses + 1>, odds::kHorses + 1> ratio_{};  // 0: none
};

}  // namespace qodds

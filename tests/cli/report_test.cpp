// The worth of flagged horses and pairs, against results worked out by hand.
#include "cli/model/report.h"

#include <gtest/gtest.h>

namespace qodds {
namespace {

using odds::OddsMarker;
using odds::OddsTable;

CellData Cell(int first, int second, int tenths, OddsMarker m = OddsMarker::None) {
    CellData c;
    c.first = first;
    c.second = second;
    c.tenths = tenths;
    c.marker = m;
    return c;
}

const RaceKey kRaceA{4, 5, 6, 11, 2026, 11, 22};
const RaceKey kRaceB{4, 5, 6, 12, 2026, 11, 22};
const RaceKey kRaceC{4, 5, 6, 10, 2026, 11, 22};  // no result

FinalOdds Final(const RaceKey& key) {
    FinalOdds f;
    f.race = key;
    f.entered = 10;
    f.tables[0] = {Cell(1, 0, 25), Cell(2, 0, 40), Cell(3, 0, 80),
                   Cell(4, 0, 0, OddsMarker::Scratched)};
    f.tables[1] = {Cell(1, 2, 60), Cell(1, 3, 90)};
    f.tables[2] = {Cell(1, 2, 55), Cell(1, 3, 120), Cell(2, 3, 0, OddsMarker::Capped)};
    return f;
}

RaceResult Result(const RaceKey& key, std::vector<int> first, std::vector<int> second) {
    RaceResult r;
    r.key = key;
    r.places[0] = std::move(first);
    r.places[1] = std::move(second);
    return r;
}

TEST(Report, FlagsJudgedByTheirPoolAtTheFinalOdds) {
    const std::vector<Flag> flags = {
        {kRaceA, "threshold", OddsTable::Win, 3, 0},          // won at 8.0
        {kRaceA, "threshold", OddsTable::Win, 2, 0},          // lost
        {kRaceB, "threshold", OddsTable::Win, 1, 0},          // lost
        {kRaceA, "threshold", OddsTable::Quinella, 1, 3},     // won at 12.0
        {kRaceA, "threshold", OddsTable::Quinella, 2, 3},     // won, but capped: no stake
        {kRaceA, "share", OddsTable::BracketQuinella, 3, 1},  // won at 9.0, pair given reversed
        {kRaceC, "share", OddsTable::Win, 1, 0},              // no result
    };
    const std::vector<FinalOdds> finals = {Final(kRaceA), Final(kRaceB), Final(kRaceC)};
    const std::vector<RaceResult> results = {Result(kRaceA, {3}, {1}), Result(kRaceB, {2}, {3})};
    const Report r = MakeReport(flags, finals, results);
    EXPECT_EQ(r.races, 2);
    EXPECT_EQ(r.unjudged, 1);

    const Tally& win = r.rules.at("threshold")[0];
    EXPECT_EQ(win.flagged, 3);
    EXPECT_EQ(win.won, 1);
    EXPECT_DOUBLE_EQ(win.staked, 3);
    EXPECT_DOUBLE_EQ(win.returned, 8.0);
    EXPECT_NEAR(*win.ReturnPct(), 800.0 / 3, 1e-9);

    const Tally& quinella = r.rules.at("threshold")[2];
    EXPECT_EQ(quinella.flagged, 2);
    EXPECT_EQ(quinella.won, 1);
    EXPECT_EQ(quinella.unpriced, 1);
    EXPECT_DOUBLE_EQ(quinella.staked, 1);
    EXPECT_DOUBLE_EQ(quinella.returned, 12.0);

    // Horses 3 and 1 of ten runners stand in brackets 3 and 1.
    const Tally& bracket = r.rules.at("share")[1];
    EXPECT_EQ(bracket.won, 1);
    EXPECT_DOUBLE_EQ(bracket.returned, 9.0);
    EXPECT_EQ(r.rules.at("share")[0].flagged, 0);

    // The favourites: horse 1 at 2.5 lost both races; pair 1-2 at 5.5 lost.
    EXPECT_EQ(r.favourites[0].flagged, 2);
    EXPECT_EQ(r.favourites[0].won, 0);
    EXPECT_DOUBLE_EQ(r.favourites[0].returned, 0);
    EXPECT_EQ(r.favourites[2].flagged, 2);
    EXPECT_EQ(*r.favourites[2].ReturnPct(), 0);
}

TEST(Report, AVoidRaceAndADeadHeat) {
    RaceResult voided;
    voided.key = kRaceA;
    voided.isVoid = true;
    const std::vector<Flag> flags = {{kRaceA, "threshold", OddsTable::Win, 1, 0},
                                     {kRaceB, "threshold", OddsTable::Win, 1, 0},
                                     {kRaceB, "threshold", OddsTable::Win, 2, 0}};
    // Race B: 1 and 2 dead heat for first; each flag won at its final odds.
    const Report r =
        MakeReport(flags, {Final(kRaceA), Final(kRaceB)}, {voided, Result(kRaceB, {1, 2}, {})});
    EXPECT_EQ(r.voidRaces, 1);
    EXPECT_EQ(r.races, 1);
    const Tally& win = r.rules.at("threshold")[0];
    EXPECT_EQ(win.flagged, 2);
    EXPECT_EQ(win.won, 2);
    EXPECT_DOUBLE_EQ(win.returned, 2.5 + 4.0);
    // The dead-heated pair is the quinella's winner.
    EXPECT_EQ(r.favourites[2].won, 1);
}

}  // namespace
}  // namespace qodds

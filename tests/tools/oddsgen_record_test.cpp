// One race's record as the generator builds it: odds worked by hand, the
// caps, the markers of scratched and absent horses, and the brackets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "odds/record.h"
#include "tests/tools/record_fields.h"
#include "tools/oddsgen/oddsgen.h"

namespace {

using oddsgen::BracketOf;
using oddsgen::BuildRecord;
using oddsgen::Race;
using oddsgentest::Field;
using oddsgentest::IsMarker;
using oddsgentest::Num;

namespace f = odds::field;

// A field of a record by its table and horses (or brackets), named as a
// failure shows it.
struct FieldAt {
    std::string name;
    std::size_t offset;
    int width;
};

FieldAt Win(int h) {
    return {"win " + std::to_string(h), odds::WinFieldOffset(h), odds::kWinWidth};
}
FieldAt Quinella(int i, int j) {
    return {"quinella " + std::to_string(i) + "-" + std::to_string(j),
            odds::QuinellaFieldOffset(i, j), odds::kQuinellaWidth};
}
FieldAt Bracket(int a, int b) {
    return {"bracket " + std::to_string(a) + "-" + std::to_string(b),
            odds::BracketFieldOffset(a, b), odds::kBracketWidth};
}

std::string Field(const odds::RaceRecord& rec, const FieldAt& at) {
    return Field(rec, at.offset, at.width);
}

struct FieldIs {
    FieldAt at;
    const char* text;
};

// The record's fields hold these texts, each field told apart on failure.
void ExpectFields(const odds::RaceRecord& rec, const std::vector<FieldIs>& fields) {
    for (const FieldIs& f : fields) EXPECT_EQ(Field(rec, f.at), f.text) << f.at.name;
}

Race PlainRace(const std::vector<double>& strengths) {
    Race r;
    r.course = 4;
    r.raceDate = {2026, 11, 7};
    r.created = {2026, 11, 7};
    r.announced = 1230;
    r.strengths = strengths;
    r.scratched.assign(strengths.size(), false);
    return r;
}

// Odds worked by hand from the strengths of a field, and the fields of the
// record that must hold them.
struct WorkedCase {
    const char* name;
    std::vector<double> strengths;
    std::vector<FieldIs> fields;
};

void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }

class WorkedByHand : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedByHand, BuildRecordGivesTheseFields) {
    ExpectFields(BuildRecord(PlainRace(GetParam().strengths)), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    BuildRecordTest, WorkedByHand,
    ::testing::Values(
        // Chances 0.5, 0.2, 0.1, 0.1, 0.1 and three horses of no chance at
        // all: win 0.8 / 0.5 = 1.6 and 0.8 / 0.2 = 4.0; the pair 1-2 has
        // Harville chance 0.5 * 0.2 / 0.5 + 0.2 * 0.5 / 0.8 = 0.325, odds
        // 0.775 / 0.325 = 2.38; 2-3 has 0.02 / 0.8 + 0.02 / 0.9 = 0.04722,
        // odds 16.41; 3-4 has 2 * 0.01 / 0.9, odds 34.87. With eight runners
        // each bracket holds one horse, so bracket pairs repeat the horse
        // pairs and (a, a) cannot exist.
        WorkedCase{"HarvilleOdds",
                   {5, 2, 1, 1, 1, 0, 0, 0},
                   {{Win(1), "00016"},
                    {Win(2), "00040"},
                    {Win(3), "00080"},
                    {Win(6), "*****"},
                    {Quinella(1, 2), "000023"},
                    {Quinella(2, 3), "000164"},
                    {Quinella(3, 4), "000348"},
                    {Quinella(1, 6), "******"},
                    {Bracket(1, 2), "00023"},
                    {Bracket(3, 4), "00348"},
                    {Bracket(1, 1), "/////"},
                    {Bracket(8, 8), "/////"}}},
        // Nine equal horses: each wins with 1/9, odds 7.2, and every pair
        // has chance 2 * (1/81) / (8/9) = 1/36, odds 27.9. Bracket 8 holds
        // horses 8 and 9, so (1, 8) sums two pairs (13.95, shown 13.9) and
        // (8, 8) is the pair 8-9.
        WorkedCase{"BracketOfTwoSumsItsPairs",
                   std::vector<double>(9, 1.0),
                   {{Win(9), "00072"},
                    {Quinella(8, 9), "000279"},
                    {Bracket(1, 7), "00279"},
                    {Bracket(1, 8), "00139"},
                    {Bracket(8, 8), "00279"},
                    {Bracket(7, 7), "/////"}}},
        // Horse 1 has strength 8 of 99, win odds 0.8 * 99 / 8 = 9.9 exactly;
        // the division in doubles gives 98.99999999999999 tenths, which a
        // plain cut would show as 9.8.
        WorkedCase{"ExactOddsAreNotCutShort", {8, 13, 13, 13, 13, 13, 13, 13}, {{Win(1), "00099"}}},
        // Two horses share nearly every chance: horse 1 wins at 0.8 / 0.5 =
        // 1.6, but the pair 1-2 comes in almost surely, 0.775 odds, shown as
        // 1.0.
        WorkedCase{"PairOddsNeverBelowOne",
                   {1e6, 1e6, 1, 1, 1, 1, 1, 1},
                   {{Quinella(1, 2), "000010"}, {Bracket(1, 2), "00010"}}},
        // One horse alone: 0.8 / 1.0 = 0.8, shown as 1.0.
        WorkedCase{"WinOddsNeverBelowOne", {1e9, 1, 1, 1, 1, 1, 1, 1}, {{Win(1), "00010"}}}),
    [](const ::testing::TestParamInfo<WorkedCase>& info) { return std::string(info.param.name); });

// A horse with chance 4e-5 has win odds of 20000.0, too long for the five
// digits of a win field; its pair with an ordinary horse has odds near
// 62600.0, which fit the six digits of a quinella field but not the five of a
// bracket-quinella field.
TEST(BuildRecordTest, CapsWhereTheDigitsDoNotFit) {
    const double weak = 7 * 4e-5 / (1 - 4e-5);
    const odds::RaceRecord rec = BuildRecord(PlainRace({1, 1, 1, 1, 1, 1, 1, weak}));
    ExpectFields(rec, {{Win(8), "*****"}, {Bracket(1, 8), "*****"}});
    const std::string q = Field(rec, Quinella(1, 8));
    ASSERT_FALSE(IsMarker(q)) << q;
    EXPECT_GT(std::stoi(q), 600000);
    EXPECT_LT(std::stoi(q), 650000);
    EXPECT_EQ(Field(rec, Win(1)), "00056");
}

// Ten runners, horses 3 and 9 scratched. Bracket 3 holds horse 3 alone;
// brackets 7 and 8 hold 7-8 and 9-10.
TEST(BuildRecordTest, ScratchedAndAbsentMarkers) {
    Race r = PlainRace(std::vector<double>(10, 1.0));
    r.scratched[2] = true;
    r.scratched[8] = true;
    const odds::RaceRecord rec = BuildRecord(r);
    EXPECT_EQ(Num(rec, f::kEntries, 2), 10);
    EXPECT_EQ(Num(rec, f::kScratched, 2), 2);

    ExpectFields(rec,
                 {{Win(3), "-----"}, {Win(9), "-----"}, {Win(11), "/////"}, {Win(18), "/////"}});
    // Eight horses share the chances: 0.8 * 8 = 6.4.
    EXPECT_EQ(Field(rec, Win(10)), "00064");

    ExpectFields(
        rec,
        {{Quinella(1, 3), "------"}, {Quinella(3, 10), "------"}, {Quinella(9, 10), "------"}});
    // A pair with a horse beyond the field cannot exist, scratched or not.
    ExpectFields(
        rec,
        {{Quinella(3, 11), "//////"}, {Quinella(10, 11), "//////"}, {Quinella(17, 18), "//////"}});
    EXPECT_FALSE(IsMarker(Field(rec, Quinella(8, 10))));

    ExpectFields(rec, {{Bracket(1, 3), "-----"},
                       {Bracket(3, 8), "-----"},
                       {Bracket(3, 3), "/////"},
                       {Bracket(1, 1), "/////"}});
    // Bracket 8 keeps horse 10 running, so only its own pair 9-10 is gone.
    EXPECT_EQ(Field(rec, Bracket(8, 8)), "-----");
    EXPECT_FALSE(IsMarker(Field(rec, Bracket(1, 8))));
    EXPECT_FALSE(IsMarker(Field(rec, Bracket(7, 7))));
}

struct BracketCase {
    int runners;
    std::vector<int> sizes;  // horses in brackets 1 .. 8
};

void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.runners << " runners"; }

class BracketAssignment : public ::testing::TestWithParam<BracketCase> {};

TEST_P(BracketAssignment, FillsFromBracketEightDown) {
    const BracketCase& c = GetParam();
    std::vector<int> sizes(8, 0);
    int last = 1;
    for (int h = 1; h <= c.runners; ++h) {
        const int b = BracketOf(c.runners, h);
        ASSERT_GE(b, last) << "horse " << h << " goes back to bracket " << b;
        ASSERT_LE(b, 8);
        last = b;
        ++sizes[std::size_t(b - 1)];
    }
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(BracketOf(c.runners, c.runners + 1), 0);
}

INSTANTIATE_TEST_SUITE_P(FieldSizes, BracketAssignment,
                         ::testing::Values(BracketCase{8, {1, 1, 1, 1, 1, 1, 1, 1}},
                                           BracketCase{9, {1, 1, 1, 1, 1, 1, 1, 2}},
                                           BracketCase{10, {1, 1, 1, 1, 1, 1, 2, 2}},
                                           BracketCase{11, {1, 1, 1, 1, 1, 2, 2, 2}},
                                           BracketCase{12, {1, 1, 1, 1, 2, 2, 2, 2}},
                                           BracketCase{13, {1, 1, 1, 2, 2, 2, 2, 2}},
                                           BracketCase{14, {1, 1, 2, 2, 2, 2, 2, 2}},
                                           BracketCase{15, {1, 2, 2, 2, 2, 2, 2, 2}},
                                           BracketCase{16, {2, 2, 2, 2, 2, 2, 2, 2}},
                                           BracketCase{17, {2, 2, 2, 2, 2, 2, 2, 3}},
                                           BracketCase{18, {2, 2, 2, 2, 2, 2, 3, 3}}),
                         [](const ::testing::TestParamInfo<BracketCase>& info) {
                             return "Runners" + std::to_string(info.param.runners);
                         });

}  // namespace

// The generator's results: drawn from the final win chances, so that over
// many races the favourite wins about as often as its odds say.
#include "tools/oddsgen/results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace oddsgen {
namespace {

DayOptions Day(std::uint64_t seed) {
    DayOptions d;
    d.course = 5;
    d.date = {2026, 11, 22};
    d.meeting = 5;
    d.day = 6;
    d.seed = seed;
    return d;
}

// A fixed seed makes the draw the same on every run: the bound is loose
// (four deviations) so that a change of the stream does not break it, and
// tight enough that a draw blind to the odds (the favourite winning one race
// in the field's size) or by the wrong chances fails it by far.
TEST(Results, TheFavouriteWinsAsOftenAsItsChanceSays) {
    Rng rng(20261122);
    double expected = 0, variance = 0, blind = 0;
    int wins = 0, races = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed)
        for (const Race& race : PlanDay(Day(seed))) {
            const std::vector<double> p = WinChances(race);
            const auto fav = std::max_element(p.begin(), p.end()) - p.begin();
            expected += p[std::size_t(fav)];
            variance += p[std::size_t(fav)] * (1 - p[std::size_t(fav)]);
            blind += 1.0 / double(race.strengths.size());
            wins += DrawFinish(race, rng).front() == int(fav) + 1 ? 1 : 0;
            ++races;
        }
    ASSERT_EQ(races, 2400);
    const double bound = 4 * std::sqrt(variance);
    EXPECT_NEAR(wins, expected, bound) << "favourites won " << wins << " of " << races;
    // The bound is worth something: a blind draw stands well outside it.
    EXPECT_GT(expected - blind, 3 * bound);
}

TEST(Results, ThreeDifferentRunnersNeverAScratchedOne) {
    SeriesOptions s;
    s.snapshots = 8;
    const std::vector<Race> last = PlanSeries(Day(7), s).back();
    const Race& main = last[std::size_t(SeriesMainRace(int(last.size())) - 1)];
    ASSERT_TRUE(std::find(main.scratched.begin(), main.scratched.end(), true) !=
                main.scratched.end());
    Rng rng(1);
    for (int k = 0; k < 2000; ++k) {
        const std::vector<int> f = DrawFinish(main, rng);
        ASSERT_EQ(f.size(), 3u);
        EXPECT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]);
        for (int h : f) {
            ASSERT_GE(h, 1);
            ASSERT_LE(h, int(main.strengths.size()));
            EXPECT_FALSE(main.scratched[std::size_t(h - 1)]) << "horse " << h;
        }
    }
}

TEST(Results, TheCsvNamesEachRaceOfTheDay) {
    const std::vector<Race> races = PlanDay(Day(9));
    const std::string csv = WriteResults(races, 9);
    EXPECT_EQ(csv, WriteResults(races, 9));
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "course,date,meeting,day,race,first,second,third");
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const std::string key = "5,2026-11-22,5,6," + std::to_string(n) + ",";
        EXPECT_EQ(line.rfind(key, 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
    }
    EXPECT_EQ(n, 12);
}

}  // namespace
}  // namespace oddsgen

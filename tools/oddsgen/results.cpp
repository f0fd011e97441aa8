/*
 * Samples the first three of each race and writes them as CSV rows. WriteResults runs one
 * generator through the races in order, DrawFinish spends one uniform number on each place filled,
 * and WinChances supplies the starting weights. A race's finish thus depends on the races before
 * it as well as on the seed.
 */
#include "tools/oddsgen/results.h"

#include <cstdio>

namespace oddsgen {
namespace {

// Keeps the results' draws apart from the day's own.
constexpr std::uint64_t kResultsStream = 0x726573756C74ull;

bool Runs(const Race& race, std::size_t k) {
    return k < race.strengths.size() && k < std::size_t(odds::kHorses) &&
           !(k < race.scratched.size() && race.scratched[k]);
}

}  // namespace

std::vector<double> WinChances(const Race& race) {
    std::vector<double> p(race.strengths.size(), 0.0);
    double total = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (Runs(race, k)) total += race.strengths[k];
    for (std::size_t k = 0; k < p.size(); ++k)
        if (Runs(race, k) && total > 0.0) p[k] = race.strengths[k] / total;
    return p;
}

std::vector<int> DrawFinish(const Race& race, Rng& rng) {
    std::vector<double> left = WinChances(race);
    std::vector<int> finish;
    while (finish.size() < 3) {
        double total = 0.0;
        for (double c : left) total += c;
        if (!(total > 0.0)) break;
        // With 0.5, 0.3 and 0.2 left and u = 0.6, horse 1 takes off 0.5, and the remaining 0.1 is
        // under 0.3, so horse 2 is picked.
        double u = rng.Uniform() * total;
        std::size_t pick = left.size();
        for (std::size_t k = 0; k < left.size(); ++k) {
            if (left[k] <= 0.0) continue;
            // Remembers the last horse with a chance, in case rounding leaves u past every share.
            pick = k;
            if (u < left[k]) break;
            u -= left[k];
        }
        finish.push_back(int(pick) + 1);
        left[pick] = 0.0;
    }
    return finish;
}

std::string WriteResults(const std::vector<Race>& races, std::uint64_t seed) {
    Rng rng(seed ^ kResultsStream);
    std::string out = "course,date,meeting,day,race,first,second,third\n";
    for (const Race& race : races) {
        const std::vector<int> finish = DrawFinish(race, rng);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d,%04d-%02d-%02d,%d,%d,%d", race.course,
                      race.raceDate.year, race.raceDate.month, race.raceDate.day, race.meeting,
                      race.day, race.raceNo);
        out += buf;
        // A place nobody fills gives an empty column, so the row keeps its eight.
        for (std::size_t k = 0; k < 3; ++k)
            out += "," + (k < finish.size() ? std::to_string(finish[k]) : std::string());
        out += '\n';
    }
    return out;
}

}  // namespace oddsgen

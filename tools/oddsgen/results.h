// The results of a generated race day, consistent with its odds: each
// race's finish is drawn from the win chances its final snapshot's odds are
// made of, so that a favourite wins about as often as its odds say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/oddsgen/oddsgen.h"

namespace oddsgen {

// The first three home, by horse number: the winner drawn by the win
// chances of the horses still running (strength over the strength of all),
// the second by those of the horses left, the third likewise (Harville's
// order). Fewer than three when fewer run.
std::vector<int> DrawFinish(const Race& race, Rng& rng);

// The win chance of each horse as BuildRecord prices it, by horse number - 1.
std::vector<double> WinChances(const Race& race);

// quillora-odds's results CSV of the races (their final snapshot's state),
// its header first and a row a race; the draw is its own stream of the
// seed, so that the odds files of a seed stay as they were.
std::string WriteResults(const std::vector<Race>& races, std::uint64_t seed);

}  // namespace oddsgen

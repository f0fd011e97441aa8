// Race results as the user imports them (one CSV row a race), and what a
// result says of a horse, a pair or a bracket pair: did it win its pool.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/model/race_data.h"

namespace qodds {

// The places of one race. A place holds the horses that finished there:
// one, or several in a dead heat (then the places they cover stay empty:
// two horses first leave second empty). A void race has no places.
struct RaceResult {
    RaceKey key{};
    long long line = 0;  // the CSV row it was read from, counted from 1
    bool isVoid = false;
    std::vector<int> places[3];  // first, second, third
};

// One row the reader could not take, by its line (counted from 1).
struct ResultProblem {
    long long line = 0;
    std::string why;  // UTF-8, translated
};

// The columns, in this order: course code, date (YYYY-MM-DD), meeting, day,
// race, first, second, third. A place is a horse number, horses joined by
// '=' for a dead heat, or empty; "void" in first marks a void race. The
// header row is required; CR LF or LF ends a row; fields may be quoted as
// the tool's own CSV quotes them.
std::vector<RaceResult> ReadResultsCsv(std::string_view text, std::vector<ResultProblem>& problems);

// The horses that won each pool: the win pool's are the first place's; the
// quinella's, each pair of two horses of the first two finishers (two dead
// heated first, or the winner with each horse second).
bool WonWin(const RaceResult& r, int horse);
bool WonQuinella(const RaceResult& r, int first, int second);
// A bracket pair wins when a winning quinella pair's horses stand in its
// brackets, with runners drawn as the record's entered count says.
bool WonBracketQuinella(const RaceResult& r, int a, int b, int runners);

}  // namespace qodds

// Two races whose every odds cell is known to the tests: each field holds one
// of a few samples, and each sample states the colour its text must have.
#pragma once

#include <string>
#include <string_view>

#include "image.h"

namespace e2e {

struct OddsSample {
    std::string_view win;       // 5-byte field
    std::string_view bracket;   // 5-byte field
    std::string_view quinella;  // 6-byte field
    Rgb colour;
    const char* what;
};

// Race 1 and race 2 of the same day at the same course.
const OddsSample& WinSample(int race, int horse);
const OddsSample& BracketSample(int race, int a, int b);
const OddsSample& QuinellaSample(int race, int i, int j);

// The record of race 1 or 2, 1227 bytes.
std::string RaceRecordBytes(int race);

inline Rgb RowShade(int row) { return row % 2 ? kWhite : kGrey; }

}  // namespace e2e

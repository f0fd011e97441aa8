/*
 * Builds the race records from one small table of samples. Three lookup functions turn a race and
 * a cell into a table entry, and the record builder fills its odds through those same functions. A
 * test that looks up a cell therefore gets the text and colour belonging to what the record holds
 * there.
 */
#include "race_fixtures.h"

#include <iterator>

#include "support/record_builder.h"

namespace e2e {

namespace {

// One sample per colour class and boundary, and the three markers.
const OddsSample kSamples[] = {
    {"00056", "00056", "000056", kBlack, "5.6"},  {"00123", "00123", "000123", kBlue, "12.3"},
    {"00678", "00678", "000678", kGreen, "67.8"}, {"01234", "01234", "001234", kMaroon, "123.4"},
    {"12345", "12345", "012345", kRed, "1234.5"}, {"-----", "-----", "------", kBlack, "scratched"},
    {"*****", "*****", "******", kRed, "capped"}, {"00100", "00100", "000100", kBlack, "10.0"},
    {"00500", "00500", "000500", kGreen, "50.0"}, {"/////", "/////", "//////", kBlack, "no runner"},
    {"00101", "00101", "000101", kBlue, "10.1"},  {"01000", "01000", "001000", kMaroon, "100.0"},
    {"  987", "  987", "   987", kGreen, "98.7"},
};
constexpr int kCount = int(std::size(kSamples));

// Races differ in nearly every cell, so a grid of the wrong race shows.
const OddsSample& Pick(int n) { return kSamples[n % kCount]; }

}  // namespace

// From race 1 to race 2 the index moves by 5 here, 7 for brackets and 4 for quinellas. None is a
// multiple of the 13 samples, so no cell keeps its sample. Horse 4 of race 1 gives 17, which wraps
// to index 4, "12345".
const OddsSample& WinSample(int race, int h) { return Pick(3 * h + 5 * race); }
const OddsSample& BracketSample(int race, int a, int b) { return Pick(a + 2 * b + 7 * race); }
const OddsSample& QuinellaSample(int race, int i, int j) { return Pick(2 * i + 3 * j + 4 * race); }

std::string RaceRecordBytes(int race) {
    testsupport::RecordBuilder b;
    b.course(4).meeting(2).day(3).race(race).date(2024, 5, 4).kind('1').time(1030 + race);
    b.entries(18).scratched(1).created(20240503);
    for (int h = 1; h <= 18; ++h) b.win(h, WinSample(race, h).win);
    // A bracket can pair with itself, so c starts at a, giving 36 cells; quinellas need two
    // different horses.
    for (int a = 1; a <= 8; ++a)
        for (int c = a; c <= 8; ++c) b.bracket(a, c, BracketSample(race, a, c).bracket);
    for (int i = 1; i <= 17; ++i)
        for (int j = i + 1; j <= 18; ++j) b.quinella(i, j, QuinellaSample(race, i, j).quinella);
    return b.bytes();
}

}  // namespace e2e

// Results read from CSV, and which horses, pairs and brackets they pay.
#include "cli/model/results.h"

#include <gtest/gtest.h>

namespace qodds {
namespace {

const char kHeader[] = "course,date,meeting,day,race,first,second,third\n";

std::vector<RaceResult> Read(const std::string& rows, std::vector<ResultProblem>& problems) {
    return ReadResultsCsv(kHeader + rows, problems);
}

TEST(ResultsCsv, RowsTakenOrRefusedByLine) {
    struct Case {
        const char* row;
        bool taken;
    };
    const Case cases[] = {
        {"4,2026-11-22,5,6,11,3,7,1", true},
        {"4,2026-11-22,5,6,11,3=7,,1", true},  // dead heat for first
        {"4,2026-11-22,5,6,11,3,7=9,", true},  // dead heat for second
        {"4,2026-11-22,5,6,11,void,,", true},  // void race
        {"4,2026-11-22,5,6,11,3,,", true},     // only a winner known
        {"\"4\",\"2026-11-22\",5,6,11,3,7,1", true},
        {"4,2026-11-22,5,6,11,3=7,8,1", false},  // second after a dead heat for first
        {"4,2026-11-22,5,6,11,3,7=9,2", false},  // third after a dead heat for second
        {"4,2026-11-22,5,6,11,3,,1", false},     // third without second
        {"4,2026-11-22,5,6,11,3,3,1", false},    // a horse twice
        {"4,2026-11-22,5,6,11,19,7,1", false},   // no horse 19
        {"4,2026-11-22,5,6,11,,7,1", false},     // no winner
        {"4,2026-11-22,5,6,11,void,7,", false},
        {"4,22/11/2026,5,6,11,3,7,1", false},
        {"4,2026-11-22,5,6,11,3,7", false},  // 7 fields
        {"4,2026-11-22,5,6,x,3,7,1", false},
    };
    for (const Case& c : cases) {
        std::vector<ResultProblem> problems;
        const auto r = Read(std::string(c.row) + "\r\n", problems);
        EXPECT_EQ(r.size(), c.taken ? 1u : 0u) << c.row;
        ASSERT_EQ(problems.size(), c.taken ? 0u : 1u) << c.row;
        if (!c.taken) {
            EXPECT_EQ(problems[0].line, 2) << c.row;
        }
    }
}

TEST(ResultsCsv, KeyAndPlaces) {
    std::vector<ResultProblem> problems;
    const auto r = Read("4,2026-11-22,5,6,11,3=7,,1\n", problems);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].key, (RaceKey{4, 5, 6, 11, 2026, 11, 22}));
    EXPECT_EQ(r[0].places[0], (std::vector<int>{3, 7}));
    EXPECT_TRUE(r[0].places[1].empty());
    EXPECT_EQ(r[0].places[2], (std::vector<int>{1}));
}

TEST(ResultsCsv, AHeaderIsRequired) {
    std::vector<ResultProblem> problems;
    EXPECT_TRUE(ReadResultsCsv("4,2026-11-22,5,6,11,3,7,1\n", problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 1);
}

TEST(Results, WhatEachPoolPays) {
    RaceResult plain;
    plain.places[0] = {3};
    plain.places[1] = {7};
    plain.places[2] = {1};
    RaceResult headFirst;  // 3 and 7 dead heat for first
    headFirst.places[0] = {3, 7};
    headFirst.places[2] = {1};
    RaceResult headSecond;  // 3 first, 7 and 9 dead heat for second
    headSecond.places[0] = {3};
    headSecond.places[1] = {7, 9};
    RaceResult voided;
    voided.isVoid = true;

    EXPECT_TRUE(WonWin(plain, 3));
    EXPECT_FALSE(WonWin(plain, 7));
    EXPECT_TRUE(WonWin(headFirst, 7));
    EXPECT_FALSE(WonWin(voided, 3));

    EXPECT_TRUE(WonQuinella(plain, 3, 7));
    EXPECT_TRUE(WonQuinella(plain, 7, 3));
    EXPECT_FALSE(WonQuinella(plain, 3, 1));
    EXPECT_TRUE(WonQuinella(headFirst, 3, 7));
    EXPECT_FALSE(WonQuinella(headFirst, 3, 1));
    EXPECT_TRUE(WonQuinella(headSecond, 3, 7));
    EXPECT_TRUE(WonQuinella(headSecond, 3, 9));
    EXPECT_FALSE(WonQuinella(headSecond, 7, 9));

    // Ten runners: horse 3 in bracket 3, horse 7 in 7, horses 9 and 10 in 8.
    EXPECT_TRUE(WonBracketQuinella(plain, 3, 7, 10));
    EXPECT_TRUE(WonBracketQuinella(plain, 7, 3, 10));
    EXPECT_FALSE(WonBracketQuinella(plain, 3, 8, 10));
    EXPECT_TRUE(WonBracketQuinella(headSecond, 3, 8, 10));
    // Sixteen runners: 3 and 4 share bracket 2.
    RaceResult sameBracket;
    sameBracket.places[0] = {4};
    sameBracket.places[1] = {3};
    EXPECT_TRUE(WonBracketQuinella(sameBracket, 2, 2, 16));
    EXPECT_FALSE(WonBracketQuinella(sameBracket, 2, 2, 8));
    EXPECT_TRUE(WonBracketQuinella(sameBracket, 3, 4, 8));
}

}  // namespace
}  // namespace qodds

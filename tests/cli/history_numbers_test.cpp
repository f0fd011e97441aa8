// The history's numbers: the one- and two-decimal formatters and the integer
// and tenths texts against std::to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli/print/stream_out.h"
#include "tests/cli/fixed_text.h"

namespace qodds {
namespace {

using clitest::Fixed1;

// The text std::to_chars gives, with the rule AppendFixed keeps: no "-0.0".
std::string ToChars(double value, int decimals) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, std::size_t(r.ptr - buf));
    if (!s.empty() && s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string Hex(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", value);
    return buf;
}

void ExpectFixed1(const std::vector<double>& values) {
    for (double v : values) {
        const std::string want = ToChars(v, 1);
        ASSERT_EQ(Fixed1(v), want) << Hex(v);
        char buf[kFixed1Room + 8];
        if (const char* end = WriteFixed1(buf, v)) {
            ASSERT_EQ(std::string(buf, std::size_t(end - buf)), want) << Hex(v);
        } else {
            // Only what lies beyond the fast reach has no tenths.
            ASSERT_FALSE(std::fabs(v) < 1e14) << Hex(v);
        }
    }
}

TEST(FixedOneDecimal, TiesAndTheirNeighboursRoundAsToChars) {
    std::vector<double> values;
    for (int k = -40000; k <= 40000; ++k) {
        // k / 4 has an exact half in tenths when k is odd; k / 20 and
        // k * 0.05 are the doubles nearest to the halves.
        for (double v : {k / 4.0, k / 20.0, k * 0.05, k / 20.0 + 1e-13, k / 20.0 - 1e-13}) {
            values.push_back(v);
            values.push_back(std::nextafter(v, HUGE_VAL));
            values.push_back(std::nextafter(v, -HUGE_VAL));
        }
    }
    ExpectFixed1(values);
}

TEST(FixedOneDecimal, EdgesAndLargeValuesAsToChars) {
    const double inf = std::numeric_limits<double>::infinity();
    ExpectFixed1({0.0,
                  -0.0,
                  0.05,
                  -0.05,
                  0.04,
                  -0.04,
                  0.049999999999999996,
                  -0.049999999999999996,
                  9.95,
                  -9.95,
                  99.95,
                  1e-300,
                  -1e-300,
                  5e-324,
                  -5e-324,
                  1e13,
                  -1e13,
                  4503599627370.45,
                  99999999999999.95,
                  std::nextafter(1e14, 0.0),
                  -std::nextafter(1e14, 0.0),
                  1e14,
                  -1e14,
                  1e15 + 0.5,
                  4503599627370496.0,
                  9007199254740993.0,
                  1e20,
                  -1e20,
                  1e300,
                  -1e300,
                  inf,
                  -inf,
                  std::numeric_limits<double>::quiet_NaN()});
}

TEST(FixedOneDecimal, TheHistorysChangesAsToChars) {
    // A change in percent as the history takes it, from odds in tenths.
    std::vector<double> values;
    for (int a = 1; a <= 400; ++a)
        for (int b = -50; b <= 2000; ++b) {
            const double x = a * 0.1, y = b * 0.1;
            values.push_back((y - x) / x * 100.0);
        }
    for (int a : {1, 7, 99, 999, 9999, 99999})
        for (int b : {0, 1, 99999, 999999, -99999}) {
            const double x = a * 0.1, y = b * 0.1;
            values.push_back((y - x) / x * 100.0);
        }
    ExpectFixed1(values);
}

TEST(FixedOneDecimal, RandomDoublesAsToChars) {
    std::mt19937_64 random(20261114);
    std::vector<double> values;
    for (int k = 0; k < 300000; ++k) {
        // Any bits: every magnitude and NaNs.
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
    }
    std::uniform_real_distribution<double> small(-1000.0, 1000.0), wide(-1e14, 1e14);
    std::uniform_real_distribution<double> exponent(-20.0, 14.0);
    for (int k = 0; k < 300000; ++k) {
        values.push_back(small(random));
        values.push_back(wide(random));
        values.push_back((k % 2 ? -1 : 1) * std::pow(10.0, exponent(random)));
    }
    ExpectFixed1(values);
}

// Two decimals, as the books and fair odds are written: the fast road where
// its rounding is certain, std::to_chars where it is not, both its text.
TEST(FixedTwoDecimals, TiesNeighboursAndRandomDoublesAsToChars) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.005,
                                  0.015,
                                  0.025,
                                  1.005,
                                  2.675,
                                  9.995,
                                  99.995,
                                  1e13,
                                  std::nextafter(1e13, 0.0),
                                  5e-324,
                                  1e-300,
                                  -0.004,
                                  -1.5};
    for (int k = -40000; k <= 40000; ++k)
        for (double v : {k / 8.0, k / 200.0, k * 0.005, k / 200.0 + 1e-12, k * 0.125 + 0.005}) {
            values.push_back(v);
            values.push_back(std::nextafter(v, HUGE_VAL));
            values.push_back(std::nextafter(v, -HUGE_VAL));
        }
    std::mt19937_64 random(20270105);
    std::uniform_real_distribution<double> small(0.0, 2000.0), wide(0.0, 1e13);
    for (int k = 0; k < 300000; ++k) {
        values.push_back(small(random));
        values.push_back(wide(random));
        // Fair odds: tenths times a book's share.
        values.push_back(double(random() % 1000000) / 10.0 * (small(random) / 1000.0));
    }
    for (double v : values) {
        const std::string want = ToChars(v, 2);
        std::string got;
        AppendFixed(got, v, 2);
        ASSERT_EQ(got, want) << Hex(v);
        char buf[64];
        if (const char* end = WriteFixed2(buf, v)) {
            ASSERT_EQ(std::string(buf, std::size_t(end - buf)), want) << Hex(v);
        } else {
            // Only a value beyond its reach, or a hair from a half, is left
            // to std::to_chars.
            const double frac = std::fabs(v * 100.0 - std::floor(v * 100.0) - 0.5);
            ASSERT_TRUE(!(v >= 0 && v < 1e11) || frac < 1e-2) << Hex(v);
        }
    }
    // The fast road takes nearly all fair odds.
    int fast = 0;
    for (int k = 0; k < 10000; ++k) {
        char buf[64];
        fast += WriteFixed2(buf, double(random() % 1000000) / 10.0 * (small(random) / 1000.0)) !=
                nullptr;
    }
    EXPECT_GT(fast, 9900);
}

TEST(IntegerTexts, AsToChars) {
    std::vector<long long> values = {0, LLONG_MIN, LLONG_MAX, LLONG_MIN + 1, -1, 1};
    for (long long p = 1; p <= LLONG_MAX / 10; p *= 10)
        for (long long n : {p - 1, p, p + 1, -p + 1, -p, -p - 1}) values.push_back(n);
    for (long long n = -100000; n <= 100000; ++n) values.push_back(n);
    for (long long n : values) {
        char want[32];
        const auto r = std::to_chars(want, want + sizeof want, n);
        std::string s;
        AppendInt(s, n);
        ASSERT_EQ(s, std::string(want, std::size_t(r.ptr - want))) << n;
    }
}

TEST(IntegerTexts, TenthsAsToCharsOfTheTenth) {
    std::vector<long long> values;
    for (long long n = -200000; n <= 200000; ++n) values.push_back(n);
    for (long long p = 10; p < 100000000000000LL; p *= 10)
        for (long long n : {p - 1, p, p + 1, -p + 1, -p, -p - 1}) values.push_back(n);
    for (long long n : values) {
        std::string s;
        AppendTenths(s, n);
        // n / 10.0 is within a hair of n tenths: one decimal shows them.
        ASSERT_EQ(s, ToChars(n / 10.0, 1)) << n;
    }
    std::string s;
    AppendTenths(s, LLONG_MIN);
    EXPECT_EQ(s, "-922337203685477580.8");
    s.clear();
    AppendTenths(s, LLONG_MAX);
    EXPECT_EQ(s, "922337203685477580.7");
}

}  // namespace
}  // namespace qodds

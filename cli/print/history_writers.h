// The history's CSV and JSON writers (history_csv.cpp, history_json.cpp),
// and the pieces of a row both write in place.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/model/alerts.h"
#include "cli/model/history.h"
#include "cli/model/market.h"
#include "cli/print/stream_out.h"

namespace qodds::history_print {

inline char* Put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The same for a text of at most 32 bytes, in a few moves.
[[gnu::always_inline]] inline char* PutShort(char* p, std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    if (n > 32) return Put(p, text);
    if (n >= 16) {
        std::memcpy(p, s, 16);
        std::memcpy(p + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(p, s, 8);
        std::memcpy(p + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(p, s, 4);
        std::memcpy(p + n - 4, s + n - 4, 4);
    } else {
        for (std::size_t k = 0; k < n; ++k) p[k] = s[k];
    }
    return p + n;
}

// What the outputs name each marker (MarkerName): for CSV as it stands, for
// JSON as a string, or null for none.
struct MarkerNames {
    MarkerNames();
    std::string_view csv[4];
    std::string json[4];
};

// The most AppendFixed writes of a number.
constexpr std::size_t kFixedRoom = 64;

// AppendFixed(value, 1) at p. A change of odds in tenths stays far below
// 1e14 percent, where Fixed1Tenths serves; this is for any other value.
char* PutAnyFixed1(char* p, double value);
[[gnu::always_inline]] inline char* PutFixed1(char* p, double value) {
    if (const std::optional<long long> tenths = Fixed1Tenths(value)) return WriteTenths(p, *tenths);
    return PutAnyFixed1(p, value);
}

// AppendFixed(value, 2) at p, of a value from 0 to below 1e15 (at most 18
// bytes).
char* PutAnyFixed2(char* p, double value);
[[gnu::always_inline]] inline char* PutFixed2(char* p, double value) {
    if (char* end = WriteFixed2(p, value)) return end;
    return PutAnyFixed2(p, value);
}

// Whether ShownChangePct, and ChangeFromFirstPct of a first and a last,
// have a change: both numbers, both above 0.
[[gnu::always_inline]] inline bool ChangeShown(OddsPoint before, OddsPoint after) {
    return before.marker == odds::OddsMarker::None && after.marker == odds::OddsMarker::None &&
           before.tenths > 0 && after.tenths > 0;
}

// Fixed1Tenths(*ChangePct(before, after)) of two numbers, the one before
// above 0, in whole numbers: 1000 (b - a) / a to the nearest. The doubles
// come within 5000 (a + |b|) / a units of 2^-53 of that quotient, and one
// that is not a half lies at least 1 / 2a from a half: below 2^24 both
// round alike. An exact half is left to the doubles, whose rounding
// decides it.
[[gnu::always_inline]] inline long long ChangeTenths(OddsPoint before, OddsPoint after) {
    const long long a = before.tenths, b = after.tenths;
    constexpr long long kBelow = 1 << 24;
    if (a < kBelow && b < kBelow && b > -kBelow) {
        const long long n = 1000 * (b - a);
        // The quotient cut to a whole number, then moved to the nearest by
        // what is left, without a branch on the change's sign, which follows
        // no pattern.
        long long k = (long long)(double(n) / double(a));
        long long twice = 2 * (n - k * a);  // 2a (n / a - k)
        const long long up = twice > a, down = twice < -a;
        k += up - down;
        twice -= 2 * a * (up - down);
        if (twice != a && twice != -a) return k;
    }
    return *Fixed1Tenths(*ChangePct(before, after));
}

// Room for the largest of the tables a request names, made once.
TableHistory RoomForTables(const RaceHistory& race, std::optional<odds::OddsTable> table);

// A race's rows of the history's long CSV: a row a cell of a snapshot. They
// go out a stretch at a time when rowsApart is set; otherwise they go to
// the buffer together, and a race that has no CP932 form is written not at
// all.
void RaceCsv(Out& out, const RaceHistory& race, std::optional<long long> index,
             std::optional<odds::OddsTable> table, double threshold, bool rowsApart,
             const AlertMarks* marks);

// A race of the history into the object opened for it in JSON: its key,
// its snapshots, and per table each horse or pair along them.
void RaceJson(Out& out, JsonWriter& json, const RaceHistory& race, std::optional<long long> index,
              std::optional<odds::OddsTable> table, double threshold, const PayoutRates& rates,
              const AlertMarks* marks);

}  // namespace qodds::history_print

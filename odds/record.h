// One race of an odds data file: 1227 bytes, 1225 of fixed-width decimal
// fields and then CR LF, kept exactly as read, terminator included. Fields are
// read by offset wherever they are needed; nothing is parsed ahead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace odds {

inline constexpr std::size_t kRecordSize = 1227;
inline constexpr std::size_t kStoreSlots = 36;

struct RaceRecord {
    unsigned char bytes[kRecordSize];

    const unsigned char* at(std::size_t offset) const { return bytes + offset; }
    unsigned char* at(std::size_t offset) { return bytes + offset; }
};
static_assert(sizeof(RaceRecord) == kRecordSize);

// Field offsets and widths within a record.
namespace field {
inline constexpr std::size_t kCourse = 0;         // width 2
inline constexpr std::size_t kMeeting = 6;        // width 2
inline constexpr std::size_t kDay = 8;            // width 2
inline constexpr std::size_t kRaceNo = 10;        // width 2
inline constexpr std::size_t kYear = 12;          // width 4
inline constexpr std::size_t kMonth = 16;         // width 2
inline constexpr std::size_t kDayOfMonth = 18;    // width 2
inline constexpr std::size_t kOddsKind = 20;      // width 1, '0' = forecast
inline constexpr std::size_t kAnnounced = 21;     // width 4, HHMM
inline constexpr std::size_t kEntries = 25;       // width 2
inline constexpr std::size_t kScratched = 27;     // width 2
inline constexpr std::size_t kWin = 29;           // 18 fields of 5
inline constexpr std::size_t kBracket = 119;      // 36 fields of 5
inline constexpr std::size_t kQuinella = 299;     // 153 fields of 6
inline constexpr std::size_t kCreated = 1217;     // width 8, YYYYMMDD
inline constexpr std::size_t kTerminator = 1225;  // CR LF
}  // namespace field

inline constexpr int kHorses = 18;
inline constexpr int kBrackets = 8;
inline constexpr int kWinWidth = 5;
inline constexpr int kBracketWidth = 5;
inline constexpr int kQuinellaWidth = 6;
inline constexpr int kBracketPairs = 36;
inline constexpr int kQuinellaPairs = 153;

// Converts a fixed-width decimal field: leading whitespace, one optional sign,
// then digits up to the first other byte. Never reads past the field. width is
// 1 to 127.
int ReadNumField(const unsigned char* field, int width);
inline int ReadNumField(const char* field, int width) {
    return ReadNumField(reinterpret_cast<const unsigned char*>(field), width);
}

constexpr std::size_t WinFieldOffset(int h) { return field::kWin + 5 * std::size_t(h - 1); }

// Pairs (a, b), 1 <= a <= b <= 8, in the order of a, then b.
constexpr int BracketPairIndex(int a, int b) { return (a - 1) * (18 - a) / 2 + (b - a); }
constexpr std::size_t BracketFieldOffset(int a, int b) {
    return field::kBracket + 5 * std::size_t(BracketPairIndex(a, b));
}

// Pairs (i, j), 1 <= i < j <= 18, in the order of i, then j.
constexpr int QuinellaPairIndex(int i, int j) { return (i - 1) * (36 - i) / 2 + (j - i - 1); }
constexpr std::size_t QuinellaFieldOffset(int i, int j) {
    return field::kQuinella + 6 * std::size_t(QuinellaPairIndex(i, j));
}

}  // namespace odds

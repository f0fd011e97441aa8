// The odds of races over many snapshots: records from anywhere (files in any
// order, a database of snapshots) are grouped into races by their key, each
// race's snapshots put in the order they were announced, and every horse's
// and pair's odds followed from one snapshot to the next.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/model/race_data.h"

namespace qodds {

// The records of a race's snapshots, kept apart from them in blocks that
// never move: the race's list of snapshots then grows and is ordered by
// moving a few hundred bytes a snapshot rather than the record's 1,227 as
// well. The blocks grow from one record, as most races of a season have a
// few snapshots and a race watched through its day has hundreds.
class RecordBlocks {
public:
    const odds::RaceRecord* Add(const odds::RaceRecord& record);

private:
    static constexpr std::size_t kMostPerBlock = 64;
    std::vector<std::unique_ptr<odds::RaceRecord[]>> blocks_;
    std::size_t size_ = 0;  // of the last block
    std::size_t used_ = 0;  // in the last block
};

struct Snapshot {
    const odds::RaceRecord* record = nullptr;  // held by the race's blocks
    RaceFields fields;
    Source source;
    long long arrival = 0;  // the order in which it was added
};

struct RaceHistory;

// A cell at one snapshot as the history keeps it: the odds in tenths, or the
// marker that stands in their place.
struct OddsPoint {
    int tenths;  // 0 where a marker stands
    odds::OddsMarker marker;
};
inline OddsPoint PointOf(const CellData& c) { return OddsPoint{c.tenths, c.marker}; }

// Eight decimal digits, the first the most significant: each byte's high
// half is 3 and its low half below 10.
inline bool EightDigits(std::uint64_t v) {
    return ((v & 0xF0F0F0F0F0F0F0F0ull) |
            (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull;
}

inline std::uint32_t EightDigitsValue(std::uint64_t v) {
    v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    return std::uint32_t((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}

// The point of a field kWidth bytes wide, as ReadCellAt reads it. The field
// lies in a record, with at least 8 bytes of the record from its first
// (every odds field has).
template <int kWidth>
[[gnu::always_inline]] inline OddsPoint ReadPointOf(const unsigned char* field) {
    const odds::OddsMarker marker = odds::OddsFieldMarker(field);
    if (marker != odds::OddsMarker::None) return OddsPoint{0, marker};
    static_assert(kWidth >= 1 && kWidth <= 7);
    if constexpr (std::endian::native == std::endian::little) {
        // A field of digits only, the common one, read at once: its bytes
        // moved to the top of a word, the first the most significant digit,
        // below them '0's.
        std::uint64_t v;
        std::memcpy(&v, field, 8);
        constexpr int kBelow = 8 * (8 - kWidth);
        v = (v << kBelow) | (0x3030303030303030ull >> (64 - kBelow));
        if (EightDigits(v)) return OddsPoint{int(EightDigitsValue(v)), odds::OddsMarker::None};
    }
    return OddsPoint{odds::ReadNumField(field, kWidth), odds::OddsMarker::None};
}

// The tables' fields are 5 or 6 bytes wide.
static_assert(odds::kWinWidth == 5 && odds::kBracketWidth == 5 && odds::kQuinellaWidth == 6);

inline OddsPoint ReadPoint(const unsigned char* field, odds::OddsTable table) {
    return odds::FieldWidth(table) == 5 ? ReadPointOf<5>(field) : ReadPointOf<6>(field);
}

// A point as the grid shows it: the text of odds::DecodeOddsCell for its
// field, 5 to 7 characters, right-aligned in 8 blanks.
struct PointText {
    char right[8];
    int length;
    std::string_view text() const { return {right + 8 - length, std::size_t(length)}; }
};
// What stands for each marker in each table, as the odds library shows it.
struct MarkCell {
    PointText text;
    odds::OddsCell cell;
    COLORREF colour;
};
extern const std::array<std::array<MarkCell, 4>, 3> kMarkCells;  // by table, then marker
inline const MarkCell& MarkOf(odds::OddsTable table, odds::OddsMarker marker) {
    return kMarkCells[std::size_t(table)][std::size_t(marker)];
}
// The text of a number of tenths.
PointText NumberText(int tenths, odds::OddsTable table);
inline PointText TextOf(OddsPoint point, odds::OddsTable table) {
    if (point.marker != odds::OddsMarker::None) return MarkOf(table, point.marker).text;
    return NumberText(point.tenths, table);
}
// The colour class of the grid for it: odds::OddsColor of the cell's value.
inline COLORREF ColourOf(OddsPoint point, odds::OddsTable table) {
    if (point.marker != odds::OddsMarker::None) return MarkOf(table, point.marker).colour;
    return odds::OddsColor(point.tenths * 0.1);
}
// The whole cell, as ReadCellAt gives it.
CellData CellOf(OddsPoint point, odds::OddsTable table, int first, int second);

// The change in percent between two snapshots of a cell, when both hold
// numbers and the first is above 0.
inline std::optional<double> ChangePct(OddsPoint before, OddsPoint after) {
    if (before.marker != odds::OddsMarker::None || after.marker != odds::OddsMarker::None)
        return std::nullopt;
    const double a = before.tenths * 0.1;
    const double b = after.tenths * 0.1;
    if (!(a > 0)) return std::nullopt;
    return (b - a) / a * 100.0;
}

// The change the outputs show between two snapshots: only where both hold
// odds above 0, as diff measures; a fall to 0 is a change of state.
inline std::optional<double> ShownChangePct(OddsPoint before, OddsPoint after) {
    if (after.tenths <= 0) return std::nullopt;
    return ChangePct(before, after);
}

// A sharp fall: both above 0 and down by at least the threshold.
class SharpFall {
public:
    // A hair of rounding must not keep a fall of exactly the threshold from
    // counting.
    explicit SharpFall(double thresholdPct) : limit_(-thresholdPct + 1e-9) {}
    bool operator()(OddsPoint before, OddsPoint after) const {
        const std::optional<double> change = ChangePct(before, after);
        return change && Fell(after, *change);
    }
    // The same of a change that ChangePct gave. Odds that stayed did not
    // fall, whatever the threshold.
    bool Fell(OddsPoint after, double changePct) const {
        return after.tenths > 0 && changePct < 0 && changePct <= limit_;
    }

    // Fell of the change from before to after, known as its tenths of a
    // percent rounded to the nearest, which lie within 0.05 of it: they
    // settle it but within a tenth of the threshold, where the change itself
    // is worked out.
    bool FellByTenths(OddsPoint before, OddsPoint after, long long tenths) const {
        // Most changes are far above the threshold, up or down; asked first,
        // that is a branch well foretold.
        const double near = double(tenths) * 0.1;
        if (near > limit_ + 0.1) return false;
        if (after.tenths <= 0 || after.tenths >= before.tenths) return false;
        if (near < limit_ - 0.1) return true;
        const std::optional<double> change = ChangePct(before, after);
        return change && Fell(after, *change);
    }

private:
    double limit_;
};

// A number became the scratched mark.
inline bool IsScratching(OddsPoint before, OddsPoint after) {
    return before.marker == odds::OddsMarker::None && after.marker == odds::OddsMarker::Scratched;
}

// The last against the first, both numbers above 0.
inline std::optional<double> ChangeFromFirstPct(OddsPoint first, OddsPoint last) {
    if (last.marker != odds::OddsMarker::None || !(last.tenths > 0)) return std::nullopt;
    return ChangePct(first, last);
}

// One table of a race over its snapshots, or a stretch of them, each field
// read once: per horse or pair in the record's order, its points by
// snapshot.
class TableHistory {
public:
    TableHistory(const RaceHistory& race, odds::OddsTable table);
    // The snapshots from first, count of them.
    TableHistory(const RaceHistory& race, odds::OddsTable table, std::size_t first,
                 std::size_t count);
    // Reads another stretch of the same race's snapshots, or another table:
    // the room of the most points read so far serves again.
    void Read(std::size_t first, std::size_t count) { Read(table_, first, count); }
    void Read(odds::OddsTable table, std::size_t first, std::size_t count);
    // Makes room for a table of points of all the race's snapshots at once.
    void Reserve(odds::OddsTable table);

    odds::OddsTable table() const { return table_; }
    std::size_t lines() const { return places_.size(); }
    // The snapshots read, from first().
    std::size_t snapshots() const { return count_; }
    std::size_t first() const { return first_; }
    const odds::TablePlace& place(std::size_t line) const { return places_[line]; }
    const OddsPoint* line(std::size_t line) const { return points_.get() + line * count_; }
    // The last read against the first read.
    std::optional<double> ChangeFromFirstPct(std::size_t c) const {
        if (count_ == 0) return std::nullopt;
        return qodds::ChangeFromFirstPct(line(c)[0], line(c)[count_ - 1]);
    }

private:
    const RaceHistory* race_;
    odds::OddsTable table_;
    std::span<const odds::TablePlace> places_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::unique_ptr<OddsPoint[]> points_;  // line by line, of size_ points
    std::size_t size_ = 0;
};

// The odds of one horse or pair at each snapshot of its race.
struct Line {
    int first = 0;                                 // horse, or the pair's smaller member
    int second = 0;                                // 0 in the win table
    std::vector<CellData> cells;                   // by snapshot
    std::vector<std::optional<double>> changePct;  // from the snapshot before; none at 0
    std::optional<double> changeFromFirstPct;      // last against first, both numbers above 0
    std::vector<int> sharpFalls;   // each k >= 1 that fell by at least the threshold
    std::vector<int> scratchings;  // each k >= 1 where a number became the scratched mark
};

struct RaceHistory {
    std::vector<Snapshot> snapshots;              // forecast odds first, then by announcement
                                                  // time, creation date and arrival
    std::shared_ptr<const RecordBlocks> records;  // where the snapshots' records are
    const RaceFields& fields() const { return snapshots.back().fields; }
    TableHistory Table(odds::OddsTable table) const { return TableHistory(*this, table); }
    std::vector<Line> Lines(odds::OddsTable table, double thresholdPct) const;
};

// The races a builder gives when it is finished: those it kept, in the
// viewer's list order of their labels, each with its snapshots ordered.
struct HistoryRaces {
    std::vector<RaceHistory> races;
    std::vector<int> numbers;  // each race's index in the list of all the races read
    std::size_t count = 0;     // the races read, kept or not
};

// Takes records one by one and groups them by their race's key. A record
// whose bytes equal a snapshot already held for its race (the same file
// given twice, a database read back) is the same snapshot and is held once.
// Time grows with the records, and memory with the records of the races
// kept: all of them, or with KeepOnly those that may still turn out to be
// the one asked for.
class HistoryBuilder {
public:
    // Keeps only the race that will stand at index in the list order, and
    // of the others their keys alone. A race's index only grows as races
    // that sort before it come in, so the races held are at most the
    // index + 1 that sort first so far (one for index 0). Before the first
    // Add.
    void KeepOnly(int index) { keep_ = index; }
    void Add(const odds::RaceRecord& record, const Source& source);
    // How many records were added, duplicates included.
    long long added() const { return arrival_; }
    // The races kept; the builder is empty afterwards.
    HistoryRaces Finish();

private:
    // A snapshot by a hash of its bytes; place 0 for none, else its index
    // and 1.
    struct Seen {
        std::size_t hash;
        std::size_t place;
    };
    struct Held {
        RaceHistory race;
        // Snapshots by a hash of their bytes, to find an equal one at once:
        // an open table, never more than half full, of a power of two.
        std::vector<Seen> seen;
    };
    struct Known {
        RaceKey key;
        std::unique_ptr<Held> held;  // none for a race not kept
    };
    // The race of the key, as an index in known_, made when it is new.
    std::size_t Find(const RaceKey& key, bool& made);
    // Whether race a sorts before race b in the list, both held: by label,
    // then by arrival.
    bool Before(std::size_t a, std::size_t b) const;
    void Take(Held& held, const odds::RaceRecord& record, RaceFields fields, const Source& source,
              long long arrival);

    std::vector<Known> known_;             // in arrival order of each race's first record
    std::vector<std::uint32_t> by_;        // known_'s index + 1 by a hash of the key, 0 for none:
                                           // an open table, never more than half full
    std::vector<std::size_t> candidates_;  // with KeepOnly: the races held, as a heap whose
                                           // top sorts last
    int keep_ = -1;
    long long arrival_ = 0;
};

// ChangePct and SharpFall of two cells.
inline std::optional<double> ChangePct(const CellData& before, const CellData& after) {
    return ChangePct(PointOf(before), PointOf(after));
}
inline bool IsSharpFall(const CellData& before, const CellData& after, double thresholdPct) {
    return SharpFall(thresholdPct)(PointOf(before), PointOf(after));
}

}  // namespace qodds

// The odds of races over many snapshots: records from anywhere (files in any
// order, a database of snapshots) are grouped into races by their key, each
// race's snapshots put in the order they were announced, and every horse's
// and pair's odds followed from one snapshot to the next.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/model/race_data.h"

namespace qodds {

// The records of snapshots, kept apart from them in blocks that never move:
// a race's list of snapshots then grows and is ordered by moving a few
// hundred bytes a snapshot rather than the record's 1,227 as well.
class RecordBlocks {
public:
    const odds::RaceRecord* Add(const odds::RaceRecord& record);

private:
    static constexpr std::size_t kPerBlock = 64;
    std::vector<std::unique_ptr<odds::RaceRecord[]>> blocks_;
    std::size_t used_ = kPerBlock;  // in the last block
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

// The field's point, as ReadCellAt reads it. The field lies in a record,
// with at least 8 bytes of the record from its first (every odds field has).
OddsPoint ReadPoint(const unsigned char* field, odds::OddsTable table);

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

// Takes records one by one and groups them. A record whose bytes equal a
// snapshot already held for its race (the same file given twice, a database
// read back) is the same snapshot and is held once.
class HistoryBuilder {
public:
    void Add(const odds::RaceRecord& record, const Source& source);
    // How many records were added, duplicates included.
    long long added() const { return arrival_; }
    // The races in the viewer's list order of their labels, each with its
    // snapshots ordered; the builder is empty afterwards.
    std::vector<RaceHistory> Finish();

private:
    // A snapshot by a hash of its bytes; place 0 for none, else its index
    // and 1.
    struct Seen {
        std::size_t hash;
        std::size_t place;
    };
    struct Entry {
        RaceKey key;
        RaceHistory race;
        // Snapshots by a hash of their bytes, to find an equal one at once:
        // an open table, never more than half full, of a power of two.
        std::vector<Seen> seen;
    };
    std::vector<Entry> races_;  // in arrival order of each race's first record
    std::shared_ptr<RecordBlocks> records_ = std::make_shared<RecordBlocks>();
    long long arrival_ = 0;
};

// ChangePct and SharpFall of two cells.
inline std::optional<double> ChangePct(const CellData& before, const CellData& after) {
    return ChangePct(PointOf(before), PointOf(after));
}
inline bool IsSharpFall(const CellData& before, const CellData& after, double thresholdPct) {
    return SharpFall(thresholdPct)(PointOf(before), PointOf(after));
}

class Out;
// The words of the history's table, in the user's language and laid out as
// the table is, in CP932 (a column a byte): the title of each table, the
// headings of the horse's and the pair's column (at most 5 columns), that
// of the change from the first (at most 11), and the line above the tables
// of one snapshot or many, with %1 the count and %2 and %3 the first and
// last snapshot's times.
struct HistoryWords {
    std::string title[3];
    std::string horse, pair, fromFirst;
    std::string snapshot, snapshots;
};
// A race's history as a table a person reads in width columns: per table,
// as many snapshots side by side as fit (more in further blocks, the latest
// last), each horse or pair on two lines: its odds, then the change from
// the snapshot before; rows of a horse or pair no snapshot has (void) only
// when allRows is set. The lines are laid out in CP932, a column a byte,
// and written to out in UTF-8. index, when the race has one, heads it as
// list shows it. colourOn, when given, gives a terminal's escape for a
// colour class.
void HistoryText(Out& out, const RaceHistory& race, std::optional<long long> index,
                 const std::vector<odds::OddsTable>& tables, double thresholdPct,
                 std::string (*colourOn)(COLORREF), const HistoryWords& words, int width,
                 bool allRows);

struct Request;
// A race of the history as the user knows it: by the index list gives the
// first record of it read from FILEs; a race only stored has none.
struct HistoryRace {
    RaceHistory race;
    std::optional<long long> index;
};
// Writes the races (all the history's, or the one chosen) as the request
// asks (text, CSV, JSON or a chart) and returns the exit code: 0, 1 when
// inputFailed or writing failed, 2 when a chart is asked of other than one
// race, 3 for --alert and a sharp fall. --since and --latest narrow each
// race to the moves into the snapshots they name. write takes the output,
// standard output's by default.
int EmitHistory(const Request& request, std::vector<HistoryRace>& races, bool inputFailed,
                bool (*write)(std::string_view bytes) = nullptr);

}  // namespace qodds

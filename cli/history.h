// The odds of races over many snapshots: records from anywhere (files in any
// order, a database of snapshots) are grouped into races by their key, each
// race's snapshots put in the order they were announced, and every horse's
// and pair's odds followed from one snapshot to the next.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/race_data.h"

namespace qodds {

struct Snapshot {
    odds::RaceRecord record;
    RaceFields fields;
    Source source;
    long long arrival = 0;  // the order in which it was added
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
    std::vector<Snapshot> snapshots;  // forecast odds first, then by announcement
                                      // time, creation date and arrival
    const RaceFields& fields() const { return snapshots.back().fields; }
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
    struct Entry {
        RaceKey key;
        RaceHistory race;
        // Snapshots by a hash of their bytes, to find an equal one at once.
        std::unordered_multimap<std::size_t, std::size_t> seen;
    };
    std::vector<Entry> races_;  // in arrival order of each race's first record
    long long arrival_ = 0;
};

// The change in percent between two snapshots of a cell, when both hold
// numbers and the first is above 0; and whether it is a sharp fall: both
// above 0 and down by at least the threshold. History and diff share it.
std::optional<double> ChangePct(const CellData& before, const CellData& after);
bool IsSharpFall(const CellData& before, const CellData& after, double thresholdPct);

// A race's history as a table a person reads in 100 columns, CP932: per
// table, ten snapshots side by side (more in further blocks, the latest
// last), each horse or pair on two lines: its odds, then the change from
// the snapshot before. colourOn, when given, gives a terminal's escape for
// a colour class.
std::string HistoryText(const RaceHistory& race, int number,
                        const std::vector<odds::OddsTable>& tables, double thresholdPct,
                        std::string (*colourOn)(COLORREF));
// What the marks of the table mean.
std::string HistoryLegend(double thresholdPct);

struct Request;
// Writes the races the builder holds as the request asks (text, CSV, JSON
// or a chart) and returns the exit code: 0, 1 when inputFailed or writing
// failed, 2 when the request names no race held, 3 for --alert and a sharp
// fall. The history command feeds the builder from FILEs; a database of
// snapshots feeds it the records it kept.
int EmitHistory(const Request& request, HistoryBuilder& builder, bool inputFailed);

}  // namespace qodds

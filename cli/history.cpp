/*
 * Gathers race records into histories and works out how the odds moved. Add files each record
 * under its race and drops exact copies; Finish then sorts the snapshots, orders the races by
 * label and empties the builder. Lines reads a finished history cell by cell, using ChangePct and
 * IsSharpFall on neighbouring snapshots, so it relies on the order that Finish gave them.
 */
#include "cli/history.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "winplat/base/sorted_list.h"

namespace qodds {
namespace {

// Forecast odds come first: they are made the day before. Their time is not
// shown by the viewer, so they follow one another by creation date.
auto OrderKey(const Snapshot& s) {
    const bool forecast = s.fields.oddsKind == OddsKind::Forecast;
    // Tuples compare field by field. Forecasts all get 0 as their time, so the creation date
    // decides among them; arrival settles what is still equal.
    return std::make_tuple(forecast ? 0 : 1, forecast ? 0 : s.fields.announcedNumber,
                           s.fields.createdNumber, s.arrival);
}

}  // namespace

std::optional<double> ChangePct(const CellData& before, const CellData& after) {
    const std::optional<double> a = before.Value();
    const std::optional<double> b = after.Value();
    // Written as a negation so that a NaN is turned away too, along with the zero that would
    // divide. From 4.0 to 3.0 the result is -25.
    if (!a || !b || !(*a > 0)) return std::nullopt;
    return (*b - *a) / *a * 100.0;
}

bool IsSharpFall(const CellData& before, const CellData& after, double thresholdPct) {
    const std::optional<double> change = ChangePct(before, after);
    // A hair of rounding must not keep a fall of exactly the threshold from
    // counting.
    return change && *after.Value() > 0 && *change <= -thresholdPct + 1e-9;
}

void HistoryBuilder::Add(const odds::RaceRecord& record, const Source& source) {
    // Counted before the search for an equal snapshot, so added() includes duplicates and the
    // arrivals held may have gaps.
    const long long arrival = arrival_++;
    const RaceKey key = KeyOf(record);
    // Races are few beside their snapshots; a day of one course has twelve.
    auto it =
        std::find_if(races_.begin(), races_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == races_.end()) {
        races_.push_back(Entry{key, {}, {}});
        it = races_.end() - 1;
    }
    const std::size_t hash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(record.bytes), sizeof record.bytes));
    // Different records may share a hash, so it only narrows the search; the comparison of bytes
    // decides.
    const auto [from, to] = it->seen.equal_range(hash);
    for (auto k = from; k != to; ++k)
        if (std::memcmp(it->race.snapshots[k->second].record.bytes, record.bytes,
                        sizeof record.bytes) == 0)
            return;
    // The size before push_back is the index the new snapshot will get, so this line must come
    // first.
    it->seen.emplace(hash, it->race.snapshots.size());
    it->race.snapshots.push_back(Snapshot{record, ReadRaceFields(record), source, arrival});
}

std::vector<RaceHistory> HistoryBuilder::Finish() {
    std::vector<RaceHistory> out;
    std::vector<std::string> labels;
    for (Entry& e : races_) {
        // From here on the indices in seen no longer fit the snapshots; the entries are not
        // searched again before they are cleared.
        std::stable_sort(
            e.race.snapshots.begin(), e.race.snapshots.end(),
            [](const Snapshot& a, const Snapshot& b) { return OrderKey(a) < OrderKey(b); });
        // Must follow the sort, because fields() reads the last snapshot. There is at least one,
        // as Add stores one with each new entry. The label is copied before the race is moved
        // away.
        const std::string label = e.race.fields().label;
        const auto pos = winplat::SortedInsertPosition(
            labels.begin(), labels.end(), label,
            [](const std::string& l) -> std::string_view { return l; });
        // labels and out keep the same order, so one position serves both. It has to be used here,
        // before the insertion into labels makes the iterator invalid.
        out.insert(out.begin() + (pos - labels.begin()), std::move(e.race));
        labels.insert(pos, label);
    }
    races_.clear();
    arrival_ = 0;
    return out;
}

std::vector<Line> RaceHistory::Lines(odds::OddsTable table, double thresholdPct) const {
    std::vector<Line> lines;
    const int count = CellCount(table);
    lines.reserve(std::size_t(count));
    for (int c = 0; c < count; ++c) {
        Line line;
        for (std::size_t k = 0; k < snapshots.size(); ++k) {
            const CellData cell = ReadCell(snapshots[k].record, table, c);
            if (k == 0) {
                line.first = cell.first;
                line.second = cell.second;
                // An empty entry keeps changePct and cells the same length, so one index fits
                // both.
                line.changePct.push_back(std::nullopt);
            } else {
                // Refers into line.cells, so it must not be used after the push_back below, which
                // may move the elements.
                const CellData& before = line.cells.back();
                line.changePct.push_back(ChangePct(before, cell));
                if (IsSharpFall(before, cell, thresholdPct)) line.sharpFalls.push_back(int(k));
                if (before.Value() && cell.marker == odds::OddsMarker::Scratched)
                    line.scratchings.push_back(int(k));
            }
            line.cells.push_back(cell);
        }
        if (!line.cells.empty()) {
            const std::optional<double> last = line.cells.back().Value();
            // ChangePct checks the first number but allows a last one of 0, hence this test. With
            // a single snapshot, a number above 0 is compared with itself and gives 0.
            if (last && *last > 0)
                line.changeFromFirstPct = ChangePct(line.cells.front(), line.cells.back());
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace qodds

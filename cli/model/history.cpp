#include "cli/model/history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <tuple>

#include "cli/model/digits.h"
#include "odds/colours.h"
#include "odds/race_text.h"
#include "winplat/base/sorted_list.h"

namespace qodds {
namespace {

// Forecast odds come first: they are made the day before. Their time is not
// shown by the viewer, so they follow one another by creation date.
auto OrderKey(const Snapshot& s) {
    const bool forecast = s.fields.oddsKind == OddsKind::Forecast;
    return std::make_tuple(forecast ? 0 : 1, forecast ? 0 : s.fields.announcedNumber,
                           s.fields.createdNumber, s.arrival);
}

// A hash of a record's bytes, two words at a time: equal records, equal
// hashes; the bytes themselves decide.
std::size_t HashOf(const odds::RaceRecord& record) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t a = 0, b = 0;
    std::size_t at = 0;
    for (; at + 16 <= sizeof record.bytes; at += 16) {
        std::uint64_t w[2];
        std::memcpy(w, record.bytes + at, 16);
        a = (a + w[0]) * kOdd;
        b = (b + w[1]) * kOdd;
        a ^= a >> 32;
        b ^= b >> 32;
    }
    for (; at < sizeof record.bytes; ++at) a = (a + record.bytes[at]) * kOdd;
    return std::size_t((a ^ (b >> 1)) * kOdd);
}

std::array<std::array<MarkCell, 4>, 3> MakeMarkCells() {
    std::array<std::array<MarkCell, 4>, 3> cells{};
    for (odds::OddsTable t : kTables) {
        for (int m = 1; m < 4; ++m) {
            unsigned char field[8];
            std::memset(field, '0', sizeof field);
            field[0] = static_cast<unsigned char>("*-/"[m - 1]);
            MarkCell& c = cells[std::size_t(t)][std::size_t(m)];
            c.cell = odds::DecodeOddsCell(field, t);
            std::memset(c.text.right, ' ', sizeof c.text.right);
            c.text.length = c.cell.length;
            std::memcpy(c.text.right + 8 - c.cell.length, c.cell.text, std::size_t(c.cell.length));
            c.colour = odds::OddsColor(c.cell.value);
        }
    }
    return cells;
}

}  // namespace

const std::array<std::array<MarkCell, 4>, 3> kMarkCells = MakeMarkCells();

namespace {

// Some records at a time, each field of a record read as it lies in
// memory, so that both the records and the lines stay at hand.
template <int kWidth>
void ReadTable(const RaceHistory& race, std::span<const odds::TablePlace> places, std::size_t first,
               std::size_t count, OddsPoint* points) {
    constexpr std::size_t kRecords = 32;
    for (std::size_t from = 0; from < count; from += kRecords) {
        const std::size_t to = std::min(count, from + kRecords);
        for (std::size_t k = from; k < to; ++k) {
            const unsigned char* bytes = race.snapshots[first + k].record->bytes;
            std::size_t at = k;
            for (const odds::TablePlace& place : places) {
                points[at] = ReadPointOf<kWidth>(bytes + place.offset);
                at += count;
            }
        }
    }
}

}  // namespace

PointText NumberText(int tenths, odds::OddsTable table) {
    // Built from the end, as odds::OddsCellFromNumber builds it: n tenths
    // with one decimal, or from 1000.0 in the pair tables the whole number
    // rounded, kept to its first five digits.
    char buf[24];
    std::memset(buf + 16, ' ', 8);
    char* const end = buf + sizeof buf;
    char* b = end;
    const long long n = tenths;
    if (table != odds::OddsTable::Win && n * 0.1 >= 1000.0) {
        b = DigitsBefore(b, (unsigned long long)(n + 5) / 10);
        if (end - b > 5) {
            std::memmove(end - 5, b, 5);
            std::memset(b, ' ', std::size_t(end - 5 - b));
            b = end - 5;
        }
    } else {
        const unsigned long long m = n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n;
        *--b = char('0' + m % 10);
        *--b = '.';
        b = DigitsBefore(b, m / 10);
        if (n < 0) *--b = '-';
    }
    PointText t;
    std::memcpy(t.right, end - 8, 8);
    t.length = std::max(5, int(end - b));
    return t;
}

CellData CellOf(OddsPoint point, odds::OddsTable table, int first, int second) {
    CellData c;
    c.first = first;
    c.second = second;
    c.marker = point.marker;
    c.tenths = point.tenths;
    if (point.marker != odds::OddsMarker::None) {
        c.cell = MarkOf(table, point.marker).cell;
    } else {
        const PointText t = TextOf(point, table);
        std::memcpy(c.cell.text, t.text().data(), std::size_t(t.length));
        c.cell.text[t.length] = '\0';
        c.cell.length = t.length;
        c.cell.value = point.tenths * 0.1;
    }
    c.colour = ColourOf(point, table);
    return c;
}

TableHistory::TableHistory(const RaceHistory& race, odds::OddsTable table)
    : TableHistory(race, table, 0, race.snapshots.size()) {}

TableHistory::TableHistory(const RaceHistory& race, odds::OddsTable table, std::size_t first,
                           std::size_t count)
    : race_(&race), table_(table), places_(odds::TablePlaces(table)) {
    Read(first, count);
}

void TableHistory::Reserve(odds::OddsTable table) {
    const std::size_t size = odds::TablePlaces(table).size() * race_->snapshots.size();
    if (size > size_) {
        size_ = size;
        points_.reset(new OddsPoint[size_]);
    }
}

void TableHistory::Read(odds::OddsTable table, std::size_t first, std::size_t count) {
    table_ = table;
    places_ = odds::TablePlaces(table);
    first_ = first;
    count_ = count;
    // Every point is written before it is read.
    if (places_.size() * count > size_) {
        size_ = places_.size() * count;
        points_.reset(new OddsPoint[size_]);
    }
    if (odds::FieldWidth(table_) == 5)
        ReadTable<5>(*race_, places_, first, count, points_.get());
    else
        ReadTable<6>(*race_, places_, first, count, points_.get());
}

namespace {

std::size_t HashOf(const RaceKey& k) {
    std::uint64_t h = 0;
    for (int v : {k.course, k.meeting, k.day, k.raceNo, k.year, k.month, k.dayOfMonth})
        h = (h ^ std::uint32_t(v)) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 29));
}

}  // namespace

std::size_t HistoryBuilder::Find(const RaceKey& key, bool& made) {
    if (by_.size() < 2 * (known_.size() + 1)) {
        std::vector<std::uint32_t> larger(std::max<std::size_t>(64, 4 * by_.size()), 0);
        for (std::size_t k = 0; k < known_.size(); ++k) {
            std::size_t at = HashOf(known_[k].key) & (larger.size() - 1);
            while (larger[at]) at = (at + 1) & (larger.size() - 1);
            larger[at] = std::uint32_t(k + 1);
        }
        by_.swap(larger);
    }
    std::size_t at = HashOf(key) & (by_.size() - 1);
    for (; by_[at]; at = (at + 1) & (by_.size() - 1))
        if (known_[by_[at] - 1].key == key) {
            made = false;
            return by_[at] - 1;
        }
    made = true;
    by_[at] = std::uint32_t(known_.size() + 1);
    known_.push_back(Known{key, nullptr});
    return known_.size() - 1;
}

bool HistoryBuilder::Before(std::size_t a, std::size_t b) const {
    const std::string& la = known_[a].held->race.snapshots.front().fields.label;
    const std::string& lb = known_[b].held->race.snapshots.front().fields.label;
    if (winplat::ListTextLess(la, lb)) return true;
    if (winplat::ListTextLess(lb, la)) return false;
    return a < b;
}

void HistoryBuilder::Add(const odds::RaceRecord& record, const Source& source) {
    const long long arrival = arrival_++;
    const RaceKey key = KeyOf(record);
    bool made = false;
    const std::size_t race = Find(key, made);
    if (!made) {
        if (Held* held = known_[race].held.get()) {
            const RaceFields& first = held->race.snapshots.front().fields;
            // The label is made of the key's fields: one race, one label.
            Take(*held, record, ReadRaceFields(record, key, first.label), source, arrival);
        }
        return;
    }
    const std::string label = static_cast<LPCTSTR>(RaceLabel(record));
    // Most races of a season come after the candidates and are passed
    // over at the cost of their label.
    if (keep_ >= 0 && candidates_.size() > std::size_t(keep_) &&
        !winplat::ListTextLess(
            label, known_[candidates_.front()].held->race.snapshots.front().fields.label))
        return;
    auto held = std::make_unique<Held>();
    held->race.records = std::make_shared<RecordBlocks>();
    Take(*held, record, ReadRaceFields(record, key, label), source, arrival);
    known_[race].held = std::move(held);
    if (keep_ < 0) return;
    // The candidates are the races that sort first so far, keep_ + 1 of
    // them at most: a race after all of those can never come to stand at
    // keep_, and the last of them no more once one sorts before it.
    const auto later = [this](std::size_t a, std::size_t b) { return Before(a, b); };
    candidates_.push_back(race);
    std::push_heap(candidates_.begin(), candidates_.end(), later);
    if (candidates_.size() > std::size_t(keep_) + 1) {
        std::pop_heap(candidates_.begin(), candidates_.end(), later);
        known_[candidates_.back()].held.reset();
        candidates_.pop_back();
    }
}

void HistoryBuilder::Take(Held& held, const odds::RaceRecord& record, RaceFields fields,
                          const Source& source, long long arrival) {
    std::vector<Snapshot>& snapshots = held.race.snapshots;
    std::vector<Seen>& seen = held.seen;
    if (seen.size() < 2 * (snapshots.size() + 1)) {
        std::vector<Seen> larger(std::max<std::size_t>(8, 4 * seen.size()), Seen{0, 0});
        for (const Seen& s : seen)
            if (s.place) {
                std::size_t at = s.hash & (larger.size() - 1);
                while (larger[at].place) at = (at + 1) & (larger.size() - 1);
                larger[at] = s;
            }
        seen.swap(larger);
    }
    const std::size_t hash = HashOf(record);
    std::size_t at = hash & (seen.size() - 1);
    for (; seen[at].place; at = (at + 1) & (seen.size() - 1))
        if (seen[at].hash == hash && std::memcmp(snapshots[seen[at].place - 1].record->bytes,
                                                 record.bytes, sizeof record.bytes) == 0)
            return;
    seen[at] = Seen{hash, snapshots.size() + 1};
    // Room is made a few times only, each move being of all the fields.
    if (snapshots.size() == snapshots.capacity())
        snapshots.reserve(std::max<std::size_t>(1, 4 * snapshots.capacity()));
    // The blocks are the race's own; nothing else writes to them.
    RecordBlocks& blocks = const_cast<RecordBlocks&>(*held.race.records);
    snapshots.emplace_back(blocks.Add(record), std::move(fields), source, arrival);
}

const odds::RaceRecord* RecordBlocks::Add(const odds::RaceRecord& record) {
    if (used_ == size_) {
        // Not cleared: a block's memory is touched as records fill it.
        size_ = std::min(kMostPerBlock, std::max<std::size_t>(1, 2 * size_));
        blocks_.emplace_back(new odds::RaceRecord[size_]);
        used_ = 0;
    }
    odds::RaceRecord* kept = &blocks_.back()[used_++];
    *kept = record;
    return kept;
}

HistoryRaces HistoryBuilder::Finish() {
    HistoryRaces out;
    out.count = known_.size();
    // The races in the list's order: by label, those of one label in the
    // order they came. With KeepOnly, the race asked for sorts last of the
    // candidates, when there are enough races to have it.
    std::vector<std::size_t> order;
    if (keep_ < 0) {
        order.resize(known_.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(),
                  [this](std::size_t a, std::size_t b) { return Before(a, b); });
    } else if (known_.size() > std::size_t(keep_)) {
        order.push_back(candidates_.front());
    }
    for (std::size_t place = 0; place < order.size(); ++place) {
        RaceHistory& race = known_[order[place]].held->race;
        std::vector<Snapshot>& s = race.snapshots;
        const auto before = [&](std::size_t a, std::size_t b) {
            return OrderKey(s[a]) < OrderKey(s[b]);
        };
        std::vector<std::size_t> at(s.size());
        std::iota(at.begin(), at.end(), std::size_t(0));
        // Snapshots mostly come in order, which then stands; otherwise their
        // places are sorted, so that each record is moved once.
        if (!std::is_sorted(at.begin(), at.end(), before)) {
            std::stable_sort(at.begin(), at.end(), before);
            std::vector<Snapshot> sorted;
            sorted.reserve(s.size());
            for (std::size_t k : at) sorted.push_back(std::move(s[k]));
            s.swap(sorted);
        }
        out.races.push_back(std::move(race));
        out.numbers.push_back(keep_ < 0 ? int(place) : keep_);
    }
    known_.clear();
    by_.clear();
    candidates_.clear();
    arrival_ = 0;
    return out;
}

std::vector<Line> RaceHistory::Lines(odds::OddsTable table, double thresholdPct) const {
    const TableHistory t(*this, table);
    const SharpFall fall(thresholdPct);
    const std::size_t n = t.snapshots();
    std::vector<Line> lines;
    lines.reserve(t.lines());
    for (std::size_t c = 0; c < t.lines(); ++c) {
        const odds::TablePlace& place = t.place(c);
        const OddsPoint* p = t.line(c);
        Line line;
        if (n > 0) {
            line.first = place.first;
            line.second = place.second;
        }
        line.cells.reserve(n);
        line.changePct.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            line.cells.push_back(CellOf(p[k], table, place.first, place.second));
            if (k == 0) {
                line.changePct.push_back(std::nullopt);
                continue;
            }
            line.changePct.push_back(ChangePct(p[k - 1], p[k]));
            if (fall(p[k - 1], p[k])) line.sharpFalls.push_back(int(k));
            if (IsScratching(p[k - 1], p[k])) line.scratchings.push_back(int(k));
        }
        line.changeFromFirstPct = t.ChangeFromFirstPct(c);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace qodds

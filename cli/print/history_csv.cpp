// The history's long CSV: a row a cell of each snapshot, written in place.
#include <algorithm>
#include <cstring>

#include "cli/intake/input.h"
#include "cli/model/races.h"
#include "cli/print/alerts.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "cli/print/history.h"
#include "cli/print/history_writers.h"
#include "odds/colours.h"

namespace qodds::history_print {

MarkerNames::MarkerNames() {
    for (int m = 0; m < 4; ++m) {
        const char* name = MarkerName(odds::OddsMarker(m));
        csv[m] = name ? name : "";
        if (name)
            AppendJsonString(json[m], name);
        else
            json[m] = "null";
    }
}

// AppendFixed(value, 1) at p. A change of odds in tenths stays far below
// 1e14 percent, where Fixed1Tenths serves; this is for any other value.
char* PutAnyFixed1(char* p, double value) {
    std::string text;
    AppendFixed(text, value, 1);
    return Put(p, std::string_view(text).substr(0, kFixedRoom));
}

char* PutAnyFixed2(char* p, double value) {
    std::string text;
    AppendFixed(text, value, 2);
    return Put(p, text);
}

TableHistory RoomForTables(const RaceHistory& race, std::optional<odds::OddsTable> table) {
    const std::vector<odds::OddsTable> tables = TablesOf(table);
    TableHistory history(race, tables.back(), 0, 0);
    for (odds::OddsTable t : tables) history.Reserve(t);
    return history;
}

namespace {

// A cell's text, 5 to 7 characters, in two moves.
[[gnu::always_inline]] inline char* PutText(char* p, const PointText& cell) {
    const std::size_t n = std::size_t(cell.length);
    const char* s = cell.right + 8 - n;
    std::memcpy(p, s, 4);
    std::memcpy(p + n - 4, cell.right + 4, 4);
    return p + n;
}

// The names of the colour classes, each with its length.
class ColourNames {
public:
    ColourNames() {
        for (std::size_t k = 0; k < std::size(kClasses); ++k) names_[k] = ColourName(kClasses[k]);
    }
    std::string_view operator()(COLORREF colour) const {
        for (std::size_t k = 0; k < std::size(kClasses); ++k)
            if (kClasses[k] == colour) return names_[k];
        return ColourName(colour);
    }

private:
    static constexpr COLORREF kClasses[] = {odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon,
                                            odds::kRed};
    std::string_view names_[std::size(kClasses)];
};

// The most CellCsv writes, and more.
constexpr std::size_t kCellRoom = 48;

// "value,text,colour,marker," of a point at p, which has kCellRoom bytes.
char* CellCsv(char* p, OddsPoint point, odds::OddsTable table, const ColourNames& colourName,
              const MarkerNames& markerName) {
    if (point.marker == odds::OddsMarker::None) p = WriteTenths(p, point.tenths);
    *p++ = ',';
    // A cell's text is digits, a point, a sign, blanks or stars: only blanks
    // at either end ask for quotes.
    // Whether odds are below 10 follows no pattern a branch could learn.
    const PointText cell = QuickText(point, table);
    const std::string_view text = cell.text();
    const bool quoted = text.front() == ' ' || text.back() == ' ';
    *p = '"';
    p += quoted;
    p = PutText(p, cell);
    *p = '"';
    p += quoted;
    *p++ = ',';
    p = PutShort(p, colourName(ColourOf(point, table)));
    *p++ = ',';
    p = PutShort(p, markerName.csv[std::size_t(point.marker)]);
    *p++ = ',';
    return p;
}

// The keys of all the rules met, parted by ';'.
constexpr std::size_t kRulesRoom = 48;

// One row a cell of a snapshot, written by w: Rows or InPlace.
template <class Writer>
void RaceCsvRows(Writer& w, const RaceHistory& race, std::optional<long long> index,
                 std::optional<odds::OddsTable> table, double threshold, const AlertMarks* marks) {
    const RaceFields& f = race.fields();
    std::string key;
    if (index) AppendInt(key, *index);
    key += ',';
    AppendRaceKeyCsv(key, f);
    AppendCsvField(key, Utf8(f.label));
    key += ',';
    // Each snapshot's row starts with the race's key and the snapshot.
    std::vector<std::string> snapshot;
    snapshot.reserve(race.snapshots.size());
    std::size_t longest = 0;
    for (std::size_t k = 0; k < race.snapshots.size(); ++k) {
        const Snapshot& s = race.snapshots[k];
        std::string c = key;
        AppendInt(c, (long long)k);
        c += ',';
        c += OddsKindKey(s.fields.oddsKind);
        c += ',';
        if (s.fields.announced) c += ClockText(*s.fields.announced);
        c += ',';
        AppendInt(c, s.fields.entered);
        c += ',';
        AppendInt(c, s.fields.scratched);
        c += ',';
        if (s.fields.created) c += IsoDate(*s.fields.created);
        c += ',';
        AppendCsvField(c, ShownFile(s.source.file));
        c += ',';
        AppendCsvField(c, s.source.member);
        c += ',';
        AppendInt(c, s.source.record);
        c += ',';
        longest = std::max(longest, c.size());
        snapshot.push_back(std::move(c));
    }
    const ColourNames colourName;
    const MarkerNames markerName;
    // The table, who, the value, the text, the colour, the marker, the two
    // changes and the two marks.
    // With marks, the rules' keys as well.
    const std::size_t rowRoom =
        longest + 32 + kCellRoom + 2 * kFixedRoom + 16 + (marks ? kRulesRoom : 0);
    TableHistory history = RoomForTables(race, table);
    for (odds::OddsTable t : TablesOf(table)) {
        history.Read(t, 0, race.snapshots.size());
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            char who[80];
            char* end = Put(who, TableKey(t));
            *end++ = ',';
            end = WriteInt(end, place.first);
            *end++ = ',';
            if (place.second) end = WriteInt(end, place.second);
            *end++ = ',';
            const std::string_view whoText(who, std::size_t(end - who));
            const bool fromFirst = n > 0 && ChangeShown(line[0], line[n - 1]);
            for (std::size_t k = 0; k < n; ++k) {
                const OddsPoint point = line[k];
                char* p = w.Room(rowRoom);
                p = Put(p, snapshot[k]);
                p = PutShort(p, whoText);
                // Made in the row itself: a copy kept apart would be loaded
                // before its bytes' stores were done.
                p = CellCsv(p, point, t, colourName, markerName);
                bool fell = false, scratched = false;
                const Alert* alert = nullptr;
                if (k > 0) {
                    if (ChangeShown(line[k - 1], point)) {
                        const long long change = ChangeTenths(line[k - 1], point);
                        p = WriteTenths(p, change);
                        fell = fall.FellByTenths(line[k - 1], point, change);
                    }
                    if (marks) {
                        alert = marks->Find(t, c, k);
                        fell = alert != nullptr;
                    }
                    scratched = IsScratching(line[k - 1], point);
                }
                *p++ = ',';
                if (k + 1 == n && fromFirst) p = WriteTenths(p, ChangeTenths(line[0], point));
                p = fell ? Put(p, ",yes") : Put(p, ",no");
                if (marks) {
                    p = scratched ? Put(p, ",yes,") : Put(p, ",no,");
                    if (alert) p = Put(p, RulesCsv(*alert));
                    p = Put(p, "\r\n");
                } else {
                    p = scratched ? Put(p, ",yes\r\n") : Put(p, ",no\r\n");
                }
                w.Advance(p);
            }
        }
    }
}

}  // namespace

void RaceCsv(Out& out, const RaceHistory& race, std::optional<long long> index,
             std::optional<odds::OddsTable> table, double threshold, bool rowsApart,
             const AlertMarks* marks) {
    if (rowsApart) {
        Rows w(out);
        RaceCsvRows(w, race, index, table, threshold, marks);
    } else {
        InPlace w(out.buf());
        RaceCsvRows(w, race, index, table, threshold, marks);
    }
}

}  // namespace qodds::history_print

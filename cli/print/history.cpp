// The history command's outputs: a table for people, long CSV, JSON and
// JSON Lines, and the charts.
#include "cli/model/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/draw/chart.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/races.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "odds/colours.h"

namespace qodds {
namespace {

const char kHistoryCsvHeader[] =
    "race_index,course,course_name,meeting,day,race,date,label,snapshot,odds_kind,announced,"
    "created,file,member,record,table,first,second,value,text,colour,marker,change_pct,"
    "change_from_first_pct,sharp_fall,scratching";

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

// A cell's text, 5 to 7 characters, in two moves.
[[gnu::always_inline]] inline char* PutText(char* p, const PointText& cell) {
    const std::size_t n = std::size_t(cell.length);
    const char* s = cell.right + 8 - n;
    std::memcpy(p, s, 4);
    std::memcpy(p + n - 4, cell.right + 4, 4);
    return p + n;
}

// What the outputs name each marker (MarkerName): for CSV as it stands, for
// JSON as a string, or null for none.
struct MarkerNames {
    MarkerNames() {
        for (int m = 0; m < 4; ++m) {
            const char* name = MarkerName(odds::OddsMarker(m));
            csv[m] = name ? name : "";
            if (name)
                AppendJsonString(json[m], name);
            else
                json[m] = "null";
        }
    }
    std::string_view csv[4];
    std::string json[4];
};

// The most AppendFixed writes of a number.
constexpr std::size_t kFixedRoom = 64;

// AppendFixed(value, 1) at p. A change of odds in tenths stays far below
// 1e14 percent, where Fixed1Tenths serves; this is for any other value.
char* PutAnyFixed1(char* p, double value) {
    std::string text;
    AppendFixed(text, value, 1);
    return Put(p, std::string_view(text).substr(0, kFixedRoom));
}
[[gnu::always_inline]] inline char* PutFixed1(char* p, double value) {
    if (const std::optional<long long> tenths = Fixed1Tenths(value)) return WriteTenths(p, *tenths);
    return PutAnyFixed1(p, value);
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
    const PointText cell = TextOf(point, table);
    const std::string_view text = cell.text();
    if (text.front() == ' ' || text.back() == ' ') {
        *p++ = '"';
        p = PutText(p, cell);
        *p++ = '"';
    } else {
        p = PutText(p, cell);
    }
    *p++ = ',';
    p = PutShort(p, colourName(ColourOf(point, table)));
    *p++ = ',';
    p = PutShort(p, markerName.csv[std::size_t(point.marker)]);
    *p++ = ',';
    return p;
}

// Room for the largest of the tables a request names, made once.
TableHistory RoomForTables(const RaceHistory& race, std::optional<odds::OddsTable> table) {
    const std::vector<odds::OddsTable> tables = TablesOf(table);
    TableHistory history(race, tables.back(), 0, 0);
    for (odds::OddsTable t : tables) history.Reserve(t);
    return history;
}

// One row a cell of a snapshot, written by w: Rows or InPlace.
template <class Writer>
void RaceCsvRows(Writer& w, const RaceHistory& race, int number,
                 std::optional<odds::OddsTable> table, double threshold) {
    const RaceFields& f = race.fields();
    std::string key;
    AppendInt(key, number);
    key += ',';
    AppendInt(key, f.key.course);
    key += ',';
    if (f.courseName) key += Utf8(f.courseName);
    key += ',';
    AppendInt(key, f.key.meeting);
    key += ',';
    AppendInt(key, f.key.day);
    key += ',';
    AppendInt(key, f.key.raceNo);
    key += ',';
    if (f.date) key += IsoDate(*f.date);
    key += ',';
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
    const std::size_t rowRoom = longest + 32 + kCellRoom + 2 * kFixedRoom + 16;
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
            const std::optional<double> fromFirst = history.ChangeFromFirstPct(c);
            // The value, text, colour and marker of the last point, for the
            // next row that holds the same.
            char cell[kCellRoom] = {};
            std::size_t cellSize = 0;
            OddsPoint last{0, odds::OddsMarker::None};
            for (std::size_t k = 0; k < n; ++k) {
                const OddsPoint point = line[k];
                char* p = w.Room(rowRoom);
                p = Put(p, snapshot[k]);
                p = PutShort(p, whoText);
                if (k == 0 || point.tenths != last.tenths || point.marker != last.marker) {
                    last = point;
                    cellSize = std::size_t(CellCsv(cell, point, t, colourName, markerName) - cell);
                }
                std::memcpy(p, cell, kCellRoom);
                p += cellSize;
                bool fell = false, scratched = false;
                if (k > 0) {
                    if (const std::optional<double> change = ChangePct(line[k - 1], point)) {
                        p = PutFixed1(p, *change);
                        fell = fall.Fell(point, *change);
                    }
                    scratched = IsScratching(line[k - 1], point);
                }
                *p++ = ',';
                if (k + 1 == n && fromFirst) p = PutFixed1(p, *fromFirst);
                p = fell ? Put(p, ",yes") : Put(p, ",no");
                p = scratched ? Put(p, ",yes\r\n") : Put(p, ",no\r\n");
                w.Advance(p);
            }
        }
    }
}

// The race's rows go out a stretch at a time when rowsApart is set;
// otherwise they go to the buffer together, and a race that has no CP932
// form is written not at all.
void RaceCsv(Out& out, const RaceHistory& race, int number, std::optional<odds::OddsTable> table,
             double threshold, bool rowsApart) {
    if (rowsApart) {
        Rows w(out);
        RaceCsvRows(w, race, number, table, threshold);
    } else {
        InPlace w(out.buf());
        RaceCsvRows(w, race, number, table, threshold);
    }
}

// An inline array of JSON, written in place: "[1, 2]", or "[1,2]" compact.
class JsonRow {
public:
    explicit JsonRow(JsonWriter& json) : w_(json.RawValue()), comma_(json.pretty() ? 2 : 1) {
        char* p = w_.Room(1);
        *p++ = '[';
        w_.Advance(p);
    }
    ~JsonRow() {
        char* p = w_.Room(1);
        *p++ = ']';
        w_.Advance(p);
    }
    // The items item(p, k) of each k from from to to that keep(k) takes,
    // written at p, each of at most room bytes; room is made a run of them
    // at a time.
    template <class Keep, class Item>
    void Items(std::size_t from, std::size_t to, std::size_t room, Keep keep, Item item) {
        constexpr std::size_t kRun = 64;
        bool any = any_;
        const std::size_t comma = comma_;
        for (std::size_t run = from; run < to; run += kRun) {
            const std::size_t end = std::min(to, run + kRun);
            char* p = w_.Room((end - run) * (room + 2));
            for (std::size_t k = run; k < end; ++k) {
                if (!keep(k)) continue;
                if (any) {
                    p[0] = ',';
                    p[1] = ' ';
                    p += comma;
                }
                any = true;
                p = item(p, k);
            }
            w_.Advance(p);
        }
        any_ = any;
    }

private:
    InPlace w_;
    std::size_t comma_;
    bool any_ = false;
};

// Written out a horse or pair at a time: JSON is UTF-8 as it stands, so a
// piece may end anywhere.
void RaceJson(Out& out, JsonWriter& json, const RaceHistory& race, int number,
              std::optional<odds::OddsTable> table, double threshold) {
    const RaceFields& f = race.fields();
    json.Key("index").Int(number);
    PutRaceKeyJson(json, f);
    json.Key("label").String(Utf8(f.label));
    json.Key("snapshots").BeginArray();
    for (const Snapshot& s : race.snapshots) {
        json.BeginObject(true);
        PutSnapshotJson(json, s.fields, s.source);
        json.EndObject();
    }
    json.EndArray();
    const MarkerNames markerName;
    TableHistory history = RoomForTables(race, table);
    for (odds::OddsTable t : TablesOf(table)) {
        history.Read(t, 0, race.snapshots.size());
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        json.Key(TableKey(t)).BeginArray();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            json.BeginObject();
            if (t == odds::OddsTable::Win) {
                json.Key("horse").Int(n > 0 ? place.first : 0);
            } else {
                json.Key("pair").BeginArray(true);
                json.Int(n > 0 ? place.first : 0);
                json.Int(n > 0 ? place.second : 0);
                json.EndArray();
            }
            const auto all = [](std::size_t) { return true; };
            json.Key("values");
            JsonRow(json).Items(0, n, 24, all, [&](char* p, std::size_t k) {
                return line[k].marker == odds::OddsMarker::None ? WriteTenths(p, line[k].tenths)
                                                                : Put(p, "null");
            });
            json.Key("markers");
            JsonRow(json).Items(0, n, 32, all, [&](char* p, std::size_t k) {
                return PutShort(p, markerName.json[std::size_t(line[k].marker)]);
            });
            const auto number = [](char* p, std::size_t k) { return WriteInt(p, (long long)k); };
            json.Key("sharp_falls");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return fall(line[k - 1], line[k]); }, number);
            json.Key("scratchings");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return IsScratching(line[k - 1], line[k]); },
                number);
            json.Key("change_pct");
            JsonRow(json).Items(0, n, kFixedRoom, all, [&](char* p, std::size_t k) {
                const std::optional<double> change =
                    k > 0 ? ChangePct(line[k - 1], line[k]) : std::nullopt;
                return change ? PutFixed1(p, *change) : Put(p, "null");
            });
            json.Key("change_from_first_pct");
            if (const std::optional<double> fromFirst = history.ChangeFromFirstPct(c))
                json.Fixed(*fromFirst, 1);
            else
                json.Null();
            json.EndObject();
            out.Boundary();
        }
        json.EndArray();
    }
}

bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold) {
    const SharpFall fall(threshold);
    TableHistory history = RoomForTables(race, table);
    for (odds::OddsTable t : TablesOf(table)) {
        history.Read(t, 0, race.snapshots.size());
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const OddsPoint* line = history.line(c);
            for (std::size_t k = 1; k < history.snapshots(); ++k)
                if (fall(line[k - 1], line[k])) return true;
        }
    }
    return false;
}

}  // namespace

int EmitHistory(const Request& r, HistoryBuilder& builder, bool inputFailed) {
    const HistoryRaces held = builder.Finish();
    const std::vector<RaceHistory>& races = held.races;
    const std::size_t count = held.count;
    // Places in races; the number of each is held.numbers[k].
    std::vector<int> chosen;
    for (int k = 0; k < int(races.size()); ++k)
        if (!r.race || held.numbers[std::size_t(k)] == *r.race) chosen.push_back(k);
    if (r.race && chosen.empty()) {
        Report(
            count == 0
                ? Arg(L10n::tr("--race %1: no such race: the history has none"),
                      {std::to_string(*r.race)})
                : Arg(L10n::tr("--race %1: no such race: the history has %2, race 0 to %3"),
                      {std::to_string(*r.race), std::to_string(count), std::to_string(count - 1)}));
        return inputFailed ? 1 : 2;
    }
    bool fell = false;
    if (r.alert)
        for (int k : chosen)
            fell = fell || AnySharpFall(races[std::size_t(k)], r.table, r.threshold);
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        if (chosen.size() != 1) {
            Report(count == 0
                       ? L10n::tr("--png: no race to draw")
                       : Arg(L10n::tr("--png: one race is drawn: choose one of the %1 with --race, "
                                      "0 to %2"),
                             {std::to_string(count), std::to_string(count - 1)}));
            return count == 0 ? 1 : 2;
        }
        std::string why;
        if (!DrawHistoryChart(races[std::size_t(chosen[0])], r.table, r.threshold, r.output, why)) {
            Report(DisplayName(r.output) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    Out out(WriteOut,
            r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8);
    RaceDocument doc(r, out);
    if (r.format == Format::Text) {
        bool first = true;
        for (int k : chosen) {
            if (!first) out.buf() += "\n";
            first = false;
            HistoryText(out, races[std::size_t(k)], held.numbers[std::size_t(k)], TablesOf(r.table),
                        r.threshold, r.colour ? ColourOn : nullptr);
            out.Boundary();
        }
        if (!chosen.empty()) out.buf() += Utf8(HistoryLegend(r.threshold));
    } else {
        JsonWriter& json = doc.Open();
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        doc.Races("races", kHistoryCsvHeader);
        for (int k : chosen) {
            const RaceHistory& race = races[std::size_t(k)];
            const int number = held.numbers[std::size_t(k)];
            if (doc.json())
                RaceJson(out, doc.Race(), race, number, r.table, r.threshold);
            else
                RaceCsv(out, race, number, r.table, r.threshold, !r.cp932);
            doc.EndRace();
        }
        doc.EndRaces();
        doc.Close();
    }
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return 1;
    }
    return code(inputFailed);
}

}  // namespace qodds

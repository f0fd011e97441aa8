// The history command's outputs: a table for people, long CSV, JSON and
// JSON Lines, and the charts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/chart.h"
#include "cli/formats.h"
#include "cli/history.h"
#include "cli/input.h"
#include "cli/l10n.h"
#include "cli/race_out.h"
#include "cli/races.h"
#include "odds/colours.h"

namespace qodds {
namespace {

// The columns stand in the order RaceCsv writes them: eight from the race, seven from the
// snapshot, three for the table and its horse or pair, then eight worked out for the cell. A
// column moved or added here has to move there too.
const char kHistoryCsvHeader[] =
    "race_index,course,course_name,meeting,day,race,date,label,snapshot,odds_kind,announced,"
    "created,file,member,record,table,first,second,value,text,colour,marker,change_pct,"
    "change_from_first_pct,sharp_fall,scratching";

// Copies the text without a closing zero and returns the place just past it, so that calls chain.
// Nothing checks the room: the caller must have reserved it.
char* Put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The most AppendFixed writes of a number.
constexpr std::size_t kFixedRoom = 64;

// AppendFixed(value, 1) at p.
char* PutFixed1(char* p, double value) {
    // A null from WriteFixed1 sends the number through a string instead. That text is cut at
    // kFixedRoom, because callers reserve just that much and the copy itself has no bound.
    if (char* end = WriteFixed1(p, value)) return end;
    std::string text;
    AppendFixed(text, value, 1);
    return Put(p, std::string_view(text).substr(0, kFixedRoom));
}

// The names of the colour classes, each with its length.
class ColourNames {
public:
    // Looks the class names up once, so that a CSV row costs a few comparisons instead of a call
    // to ColourName.
    ColourNames() {
        for (std::size_t k = 0; k < std::size(kClasses); ++k) names_[k] = ColourName(kClasses[k]);
    }
    std::string_view operator()(COLORREF colour) const {
        for (std::size_t k = 0; k < std::size(kClasses); ++k)
            if (kClasses[k] == colour) return names_[k];
        // A colour outside the five classes still gets whatever name ColourName has for it.
        return ColourName(colour);
    }

private:
    static constexpr COLORREF kClasses[] = {odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon,
                                            odds::kRed};
    // Runs parallel to kClasses, index for index. These are views, so the text ColourName gives
    // must outlive this object.
    std::string_view names_[std::size(kClasses)];
};

// One row a cell of a snapshot. Each horse's or pair's rows go out as one
// piece when rowsApart is set; otherwise the race's rows do (a race that has
// no CP932 form is then written not at all).
void RaceCsv(Out& out, const RaceHistory& race, int number, std::optional<odds::OddsTable> table,
             double threshold, bool rowsApart) {
    const RaceFields& f = race.fields();
    // What all rows of the race share is put together once, closing comma included. A missing
    // course name or date leaves its field empty but keeps its comma, so the columns stay in line.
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
    // One ready-made run of fields a snapshot, looked up below with the same k as the points of a
    // line. A table's history must therefore not have more snapshots than the race.
    std::vector<std::string> snapshot;
    snapshot.reserve(race.snapshots.size());
    // The longest of these runs goes into rowRoom, which makes one bound good for any row of the
    // race.
    std::size_t longest = 0;
    for (std::size_t k = 0; k < race.snapshots.size(); ++k) {
        const Snapshot& s = race.snapshots[k];
        std::string c;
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
    // The table, who, the value, the text, the colour, the marker, the two
    // changes and the two marks.
    const std::size_t rowRoom = key.size() + longest + 24 + 48 + 24 + 12 + 16 + 16 +
                                2 * kFixedRoom + 16;
    // Rows are written straight into the output's buffer: Room gives the space, plain pointer
    // writes fill it, and Advance says where they ended. A field that grows must have its share in
    // rowRoom raised as well.
    InPlace w(out.buf());
    for (odds::OddsTable t : TablesOf(table)) {
        const TableHistory history = race.Table(t);
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            // The fields that stay the same along one line of the table, built once for its n
            // rows. whoText points into this array and so holds for this pass of the loop alone.
            char who[64];
            char* end = Put(who, TableKey(t));
            *end++ = ',';
            end = WriteInt(end, place.first);
            *end++ = ',';
            // A second number of 0 means there is none, and the field stays empty.
            if (place.second) end = WriteInt(end, place.second);
            *end++ = ',';
            const std::string_view whoText(who, std::size_t(end - who));
            // Belongs to the whole line rather than to a step, so it is worked out once and
            // written on the last snapshot's row.
            const std::optional<double> fromFirst = history.ChangeFromFirstPct(c);
            for (std::size_t k = 0; k < n; ++k) {
                const OddsPoint point = line[k];
                char* p = w.Room(rowRoom);
                p = Put(p, key);
                p = Put(p, snapshot[k]);
                p = Put(p, whoText);
                // A cell with a marker has no number: its value field is left empty, while the
                // text and marker fields still tell what it showed.
                if (point.marker == odds::OddsMarker::None) p = WriteTenths(p, point.tenths);
                *p++ = ',';
                // A cell's text is digits, a point, a sign, blanks or stars:
                // only blanks at either end ask for quotes.
                const PointText cell = TextOf(point, t);
                // This is a view into cell, which must stay a named local until the text is
                // copied. The text must not be empty, since front() and back() need a character.
                const std::string_view text = cell.text();
                if (text.front() == ' ' || text.back() == ' ') {
                    *p++ = '"';
                    p = Put(p, text);
                    *p++ = '"';
                } else {
                    p = Put(p, text);
                }
                *p++ = ',';
                p = Put(p, colourName(ColourOf(point, t)));
                *p++ = ',';
                if (const char* m = MarkerName(point.marker)) p = Put(p, m);
                *p++ = ',';
                bool fell = false, scratched = false;
                // The first snapshot has nothing before it, so its change field is empty and both
                // marks are "no".
                if (k > 0) {
                    if (const std::optional<double> change = ChangePct(line[k - 1], point)) {
                        p = PutFixed1(p, *change);
                        // Judges the fall by the change just worked out instead of working it out
                        // again. Where there is no change to give, the mark stays "no".
                        fell = fall.Fell(point, *change);
                    }
                    // Stands outside the test for a change, as a scratching is told from the two
                    // points themselves and needs no percentage.
                    scratched = IsScratching(line[k - 1], point);
                }
                *p++ = ',';
                // With three snapshots the rows for k = 0 and 1 leave this field empty and the row
                // for k = 2 fills it; with a single snapshot, row 0 does.
                if (k + 1 == n && fromFirst) p = PutFixed1(p, *fromFirst);
                p = fell ? Put(p, ",yes") : Put(p, ",no");
                p = scratched ? Put(p, ",yes\r\n") : Put(p, ",no\r\n");
                w.Advance(p);
            }
            // Tested between lines of the table, so a horse's or pair's rows are not split. The
            // writer is closed before the boundary is set, and the next line's Room goes on from
            // there.
            if (rowsApart && w.size() >= Out::kPiece) {
                w.Close();
                out.Boundary();
            }
        }
    }
}

// An inline array of JSON, written in place: "[1, 2]", or "[1,2]" compact.
class JsonRow {
public:
    // Takes over the place of the value after a key and opens the bracket. The closing one comes
    // from the destructor, so the row must go out of scope before the JsonWriter is used again;
    // hence the bare braces around each row in RaceJson.
    JsonRow(JsonWriter& json) : w_(json.RawValue()), comma_(json.pretty() ? ", " : ",") {
        char* p = w_.Room(1);
        *p++ = '[';
        w_.Advance(p);
    }
    ~JsonRow() {
        char* p = w_.Room(1);
        *p++ = ']';
        w_.Advance(p);
    }
    // Room for the next item, after its separator.
    char* Next(std::size_t room) {
        // The 2 extra bytes are for the longer separator, ", ", so the caller has its full room
        // after it.
        char* p = w_.Room(room + 2);
        if (count_++ > 0) p = Put(p, comma_);
        return p;
    }
    void Advance(char* p) { w_.Advance(p); }

private:
    // The destructor's body runs before its members are destroyed, so the closing bracket can
    // still go through this writer.
    InPlace w_;
    std::string_view comma_;
    std::size_t count_ = 0;
};

void RaceJson(JsonWriter& json, const RaceHistory& race, int number,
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
    for (odds::OddsTable t : TablesOf(table)) {
        const TableHistory history = race.Table(t);
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        json.Key(TableKey(t)).BeginArray();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            json.BeginObject();
            if (t == odds::OddsTable::Win) {
                // Without snapshots the line's place is not used and 0 stands for the number.
                json.Key("horse").Int(n > 0 ? place.first : 0);
            } else {
                json.Key("pair").BeginArray(true);
                json.Int(n > 0 ? place.first : 0);
                json.Int(n > 0 ? place.second : 0);
                json.EndArray();
            }
            json.Key("values");
            {
                JsonRow row(json);
                for (std::size_t k = 0; k < n; ++k) {
                    char* p = row.Next(24);
                    // A marked cell gives null instead of being left out, so that item k belongs
                    // to snapshot k here, in "markers" and in "change_pct".
                    row.Advance(line[k].marker == odds::OddsMarker::None
                                    ? WriteTenths(p, line[k].tenths)
                                    : Put(p, "null"));
                }
            }
            json.Key("markers");
            {
                JsonRow row(json);
                for (std::size_t k = 0; k < n; ++k) {
                    // The 16 bytes include both quotes, which leaves 14 for the marker's name.
                    char* p = row.Next(16);
                    if (const char* m = MarkerName(line[k].marker)) {
                        *p++ = '"';
                        p = Put(p, m);
                        *p++ = '"';
                    } else {
                        p = Put(p, "null");
                    }
                    row.Advance(p);
                }
            }
            json.Key("sharp_falls");
            {
                JsonRow row(json);
                // Lists the snapshots fallen into, not a flag for each: [2] means a sharp fall
                // from snapshot 1 to snapshot 2. The scratchings below are listed the same way.
                for (std::size_t k = 1; k < n; ++k)
                    if (fall(line[k - 1], line[k])) row.Advance(WriteInt(row.Next(24), (long long)k));
            }
            json.Key("scratchings");
            {
                JsonRow row(json);
                for (std::size_t k = 1; k < n; ++k)
                    if (IsScratching(line[k - 1], line[k]))
                        row.Advance(WriteInt(row.Next(24), (long long)k));
            }
            json.Key("change_pct");
            {
                JsonRow row(json);
                for (std::size_t k = 0; k < n; ++k) {
                    // PutFixed1 writes kFixedRoom bytes at most, so that is the room to ask for.
                    // Item 0 is null, having no snapshot before it.
                    char* p = row.Next(kFixedRoom);
                    const std::optional<double> change =
                        k > 0 ? ChangePct(line[k - 1], line[k]) : std::nullopt;
                    row.Advance(change ? PutFixed1(p, *change) : Put(p, "null"));
                }
            }
            json.Key("change_from_first_pct");
            if (const std::optional<double> fromFirst = history.ChangeFromFirstPct(c))
                json.Fixed(*fromFirst, 1);
            else
                json.Null();
            json.EndObject();
        }
        json.EndArray();
    }
}

// Compares neighbouring snapshots and stops at the first sharp fall. A race with fewer than two
// snapshots has no pair to compare and gives false.
bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold) {
    const SharpFall fall(threshold);
    for (odds::OddsTable t : TablesOf(table)) {
        const TableHistory history = race.Table(t);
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
    const std::vector<RaceHistory> races = builder.Finish();
    std::vector<int> chosen;
    // --race is an index into this list, counted from 0. One that is negative or too large leaves
    // chosen empty, and the next test catches it.
    for (int k = 0; k < int(races.size()); ++k)
        if (!r.race || k == *r.race) chosen.push_back(k);
    if (r.race && chosen.empty()) {
        // An empty history has its own message, because size() - 1 is unsigned and would wrap
        // round at 0. With 3 races the other message reads "race 0 to 2".
        Report(races.empty()
                   ? Arg(L10n::tr("--race %1: no such race: the history has none"),
                         {std::to_string(*r.race)})
                   : Arg(L10n::tr("--race %1: no such race: the history has %2, race 0 to %3"),
                         {std::to_string(*r.race), std::to_string(races.size()),
                          std::to_string(races.size() - 1)}));
        // Failed input outranks the wrong choice of race: 1 before 2.
        return inputFailed ? 1 : 2;
    }
    bool fell = false;
    if (r.alert)
        for (int k : chosen)
            fell = fell || AnySharpFall(races[std::size_t(k)], r.table, r.threshold);
    // A sharp fall under --alert outranks failed input, so both together give 3. Output that could
    // not be drawn or written returns 1 directly and does not come through here.
    const auto code = [&](bool failed) { return r.alert && fell ? 3 : failed ? 1 : 0; };

    if (!r.output.empty()) {
        // A bad --race has returned already, so this is a history without races, which gives 1, or
        // several races and no choice, which gives 2.
        if (chosen.size() != 1) {
            Report(races.empty()
                       ? L10n::tr("--png: no race to draw")
                       : Arg(L10n::tr("--png: one race is drawn: choose one of the %1 with --race, "
                                      "0 to %2"),
                             {std::to_string(races.size()), std::to_string(races.size() - 1)}));
            return races.empty() ? 1 : 2;
        }
        std::string why;
        if (!DrawHistoryChart(races[std::size_t(chosen[0])], r.table, r.threshold, r.output, why)) {
            Report(DisplayName(r.output) + ": " + why);
            return 1;
        }
        return code(inputFailed);
    }

    // --encoding cp932 counts for CSV alone; text and JSON go out as UTF-8 whatever was asked.
    Out out(WriteOut,
            r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8);
    RaceDocument doc(r, out);
    if (r.format == Format::Text) {
        bool first = true;
        for (int k : chosen) {
            if (!first) out.buf() += "\n";
            first = false;
            HistoryText(out, races[std::size_t(k)], k, TablesOf(r.table), r.threshold,
                        r.colour ? ColourOn : nullptr);
            out.Boundary();
        }
        // The legend comes once, after the last race, and not at all when no race was shown.
        // Finish below has to send it, as no boundary follows.
        if (!chosen.empty()) out.buf() += Utf8(HistoryLegend(r.threshold));
    } else {
        JsonWriter& json = doc.Open();
        // Written before Races opens the list, so that the threshold stands beside the races and
        // not among them. JSON Lines and CSV do without this key.
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        doc.Races("races", kHistoryCsvHeader);
        for (int k : chosen) {
            const RaceHistory& race = races[std::size_t(k)];
            if (doc.json())
                RaceJson(doc.Race(), race, k, r.table, r.threshold);
            else
                RaceCsv(out, race, k, r.table, r.threshold, !r.cp932);
            doc.EndRace();
        }
        doc.EndRaces();
        doc.Close();
    }
    // Finish tells whether all of the output got out. Its failure gives 1 even when --alert found
    // a sharp fall, and a message is added here just for characters CP932 lacks.
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return 1;
    }
    return code(inputFailed);
}

}  // namespace qodds

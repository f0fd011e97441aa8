// The history command's outputs: a table for people, long CSV, JSON and
// JSON Lines, and the charts.
#include "cli/print/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/market.h"
#include "cli/model/races.h"
#include "cli/print/alerts.h"
#include "cli/print/fields.h"
#include "cli/print/formats.h"
#include "odds/colours.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

const char kHistoryCsvHeader[] =
    "index,course,course_name,meeting,day,race,date,label,snapshot,odds_kind,announced,entered,"
    "scratched,created,file,member,record,table,first,second,value,text,colour,marker,change_pct,"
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
    const PointText cell = QuickText(point, table);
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
                const Alert* alert = nullptr;
                if (k > 0) {
                    if (const std::optional<double> change = ShownChangePct(line[k - 1], point)) {
                        p = PutFixed1(p, *change);
                        fell = fall.Fell(point, *change);
                    }
                    if (marks) {
                        alert = marks->Find(t, c, k);
                        fell = alert != nullptr;
                    }
                    scratched = IsScratching(line[k - 1], point);
                }
                *p++ = ',';
                if (k + 1 == n && fromFirst) p = PutFixed1(p, *fromFirst);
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

// The race's rows go out a stretch at a time when rowsApart is set;
// otherwise they go to the buffer together, and a race that has no CP932
// form is written not at all.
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
void RaceJson(Out& out, JsonWriter& json, const RaceHistory& race, std::optional<long long> index,
              std::optional<odds::OddsTable> table, double threshold, const PayoutRates& rates,
              const AlertMarks* marks) {
    const RaceFields& f = race.fields();
    json.Key("index");
    if (index)
        json.Int(*index);
    else
        json.Null();
    PutRaceKeyJson(json, f);
    json.Key("label").String(Utf8(f.label));
    json.Key("snapshots").BeginArray();
    for (const Snapshot& s : race.snapshots) {
        json.BeginObject(true);
        PutSnapshotJson(json, s.fields, s.source);
        // Each table's book: a capped, void or damaged table stands out
        // against the others of the race.
        std::vector<PoolFigures> pools;
        for (odds::OddsTable t : TablesOf(table)) pools.push_back(BookOf(*s.record, t, rates));
        json.Key("book_pct").BeginObject(true);
        for (const PoolFigures& f : pools) json.Key(TableKey(f.table)).Fixed(f.bookPct, 1);
        json.EndObject();
        json.Key("book_suspect").BeginArray(true);
        for (const PoolFigures& f : pools)
            if (f.suspect) json.String(TableKey(f.table));
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    const MarkerNames markerName;
    TableHistory history = RoomForTables(race, table);
    // Each quinella pair against the win market at each snapshot.
    std::vector<WinMarketRatios> ratios;
    if (!table || *table == odds::OddsTable::Quinella)
        for (const Snapshot& s : race.snapshots) ratios.emplace_back(*s.record);
    for (odds::OddsTable t : TablesOf(table)) {
        history.Read(t, 0, race.snapshots.size());
        const SharpFall fall(threshold);
        const std::size_t n = history.snapshots();
        std::vector<double> moves(n);
        std::vector<unsigned char> moved(n);  // 0 none shown, 1 a change, 2 a sharp fall
        json.Key(TableKey(t)).BeginArray();
        for (std::size_t c = 0; c < history.lines(); ++c) {
            const odds::TablePlace& place = history.place(c);
            const OddsPoint* line = history.line(c);
            json.BeginObject();
            PutWhoJson(json, n > 0 ? place.first : 0, n > 0 ? place.second : 0);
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
            // Each move's change worked out once, for the falls and the
            // changes both: a fall is a change shown that fell far enough.
            for (std::size_t k = 1; k < n; ++k) {
                const std::optional<double> change = ShownChangePct(line[k - 1], line[k]);
                moves[k] = change ? *change : 0;
                moved[k] = change ? (fall.Fell(line[k], *change) ? 2 : 1) : 0;
            }
            const auto number = [](char* p, std::size_t k) { return WriteInt(p, (long long)k); };
            json.Key("sharp_falls");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return moved[k] == 2; }, number);
            json.Key("scratchings");
            JsonRow(json).Items(
                1, n, 24, [&](std::size_t k) { return IsScratching(line[k - 1], line[k]); },
                number);
            json.Key("change_pct");
            JsonRow(json).Items(0, n, kFixedRoom, all, [&](char* p, std::size_t k) {
                return moved[k] ? PutFixed1(p, moves[k]) : Put(p, "null");
            });
            json.Key("change_from_first_pct");
            if (const std::optional<double> fromFirst = history.ChangeFromFirstPct(c))
                json.Fixed(*fromFirst, 1);
            else
                json.Null();
            if (marks) {
                json.Key("alerts").BeginArray();
                for (const AlertMarks::At& at : marks->Of(t, c)) {
                    json.BeginObject(true);
                    json.Key("snapshot").Int((long long)at.snapshot);
                    PutAlertJson(json, at.alert);
                    json.EndObject();
                }
                json.EndArray();
            }
            if (t == odds::OddsTable::Quinella) {
                json.Key("win_market_ratio").BeginArray(true);
                for (const WinMarketRatios& r : ratios)
                    if (const std::optional<double> v = r.Of(place.first, place.second))
                        json.Fixed(*v, 2);
                    else
                        json.Null();
                json.EndArray();
            }
            json.EndObject();
            out.Boundary();
        }
        json.EndArray();
    }
}

}  // namespace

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

namespace {

// The moves into the snapshots announced at or after --since, or into the
// newest (--latest): the snapshots from the one before the first of them.
void Narrow(const Request& r, RaceHistory& race) {
    std::vector<Snapshot>& s = race.snapshots;
    std::size_t from = 0;
    if (r.latest) {
        from = s.size() >= 2 ? s.size() - 2 : 0;
    } else if (r.since) {
        std::size_t k = 0;
        while (k < s.size() && !(s[k].fields.announced && *s[k].fields.announced >= *r.since)) ++k;
        // None announced since: the newest alone, which holds no move.
        from = k == s.size() ? (s.empty() ? 0 : s.size() - 1) : k > 0 ? k - 1 : 0;
    }
    s.erase(s.begin(), s.begin() + std::ptrdiff_t(from));
}

// The history's words in the user's language, laid out in CP932 as its
// table is.
HistoryWords Words() {
    const auto cp932 = [](const std::string& utf8) {
        std::string out;
        if (!winplat::Utf8ToCp932(utf8, out)) out = utf8;
        return out;
    };
    HistoryWords w;
    for (odds::OddsTable t : kTables) w.title[std::size_t(t)] = cp932(TableTitle(t));
    w.horse = cp932(L10n::tr("horse"));
    w.pair = cp932(L10n::tr("pair"));
    w.fromFirst = cp932(L10n::tr("from first"));
    w.snapshot = cp932(L10n::tr("%1 snapshot, %2 to %3"));
    w.snapshots = cp932(L10n::tr("%1 snapshots, %2 to %3"));
    return w;
}

// What the marks mean: on one line where the width takes it.
std::string Legend(double threshold, int width, const AlertRules* rules) {
    std::string pct;
    AppendFixed(pct, threshold, 1);
    std::string below;
    if (rules)
        for (const std::string& line : RulesLegend(*rules)) below += line + "\n";
    const std::string fall =
        rules ? L10n::tr("v: an alert since the snapshot before, by the rules below")
              : Arg(L10n::tr("v: down by %1% or more since the snapshot before (急落)"), {pct});
    const std::string scratched = L10n::tr("取消: scratched since the snapshot before");
    const std::string joint = L10n::tr("; ");
    if (Columns(fall) + Columns(joint) + Columns(scratched) <= std::size_t(width))
        return "\n" + fall + joint + scratched + "\n" + below;
    return "\n" + fall + "\n" + scratched + "\n" + below;
}

}  // namespace

bool PrintHistory(const Request& r, const std::vector<HistoryRace>& races,
                  bool (*write)(std::string_view bytes)) {
    Out out(write ? write : WriteOut,
            r.format == Format::Csv && r.cp932 ? Out::Encoding::Cp932 : Out::Encoding::Utf8);
    RaceDocument doc(r, out);
    const AlertRules rules = RulesOf(r);
    const bool marked = BeyondThreshold(rules);
    const auto marksOf = [](const HistoryRace& h) { return h.marks ? &*h.marks : nullptr; };
    if (r.format == Format::Text) {
        const HistoryWords words = Words();
        bool first = true;
        for (const HistoryRace& h : races) {
            if (!first) out.buf() += "\n";
            first = false;
            HistoryText(out, h.race, h.index, TablesOf(r.table), r.threshold,
                        r.colour ? ColourOn : nullptr, words, r.width, r.allRows, marksOf(h));
            out.Boundary();
        }
        if (!races.empty()) out.buf() += Legend(r.threshold, r.width, marked ? &rules : nullptr);
    } else {
        JsonWriter& json = doc.Open();
        if (r.format == Format::Json) json.Key("threshold_pct").Fixed(r.threshold, 1);
        if (r.format == Format::Json && marked) PutAlertRulesJson(json, rules);
        doc.Races("races", marked ? std::string(kHistoryCsvHeader) + ",rules" : kHistoryCsvHeader);
        for (const HistoryRace& h : races) {
            if (doc.json())
                RaceJson(out, doc.Race(), h.race, h.index, r.table, r.threshold, r.rates,
                         marksOf(h));
            else
                RaceCsv(out, h.race, h.index, r.table, r.threshold, !r.cp932, marksOf(h));
            doc.EndRace();
        }
        doc.EndRaces();
        doc.Close();
    }
    if (!out.Finish()) {
        if (out.unmappable())
            Report(L10n::tr("--encoding cp932: the CSV holds characters that CP932 cannot show"));
        return false;
    }
    return true;
}

void NarrowHistory(const Request& r, RaceHistory& race) { Narrow(r, race); }

bool MarkHistoryAlerts(const Request& r, std::vector<HistoryRace>& races) {
    const AlertRules rules = RulesOf(r);
    if (!BeyondThreshold(rules)) return false;
    bool any = false;
    for (HistoryRace& h : races) {
        h.marks.emplace(h.race, rules);
        any = any || h.marks->any();
    }
    return any;
}

}  // namespace qodds

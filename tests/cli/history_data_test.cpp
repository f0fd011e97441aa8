// The history's cells and snapshots: the points of the odds fields against
// the cells the odds library decodes, the sharp falls at their border, the
// cells written whole, and the builder's duplicates and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cli/model/history.h"
#include "cli/print/fields.h"
#include "cli/print/history.h"
#include "cli/print/history_writers.h"
#include "cli/print/stream_out.h"
#include "odds/race_text.h"
#include "tests/cli/fixed_text.h"

namespace qodds {
namespace {

using clitest::Fixed1;

// A record of '0's with its line end.
odds::RaceRecord ZeroRecord() {
    odds::RaceRecord r;
    std::memset(r.bytes, '0', sizeof r.bytes);
    r.bytes[odds::field::kTerminator] = '\r';
    r.bytes[odds::field::kTerminator + 1] = '\n';
    return r;
}

void ExpectPointIsCell(const odds::RaceRecord& record, odds::OddsTable table,
                       const odds::TablePlace& place) {
    const CellData want = ReadCellAt(record, table, place.offset, place.first, place.second);
    const std::string field(reinterpret_cast<const char*>(record.at(place.offset)),
                            std::size_t(odds::FieldWidth(table)));
    const OddsPoint point = ReadPoint(record.at(place.offset), table);
    ASSERT_EQ(point.marker, want.marker) << '"' << field << '"';
    ASSERT_EQ(point.tenths, want.tenths) << '"' << field << '"';
    const PointText text = TextOf(point, table);
    ASSERT_EQ(text.text(), std::string_view(want.cell.text, std::size_t(want.cell.length)))
        << '"' << field << '"';
    // The table lays a text out by its blanks on the left.
    ASSERT_EQ(std::string(text.right, std::size_t(8 - text.length)),
              std::string(std::size_t(8 - text.length), ' '));
    ASSERT_EQ(ColourOf(point, table), want.colour) << '"' << field << '"';
    const CellData cell = CellOf(point, table, place.first, place.second);
    ASSERT_EQ(cell.first, want.first);
    ASSERT_EQ(cell.second, want.second);
    ASSERT_STREQ(cell.cell.text, want.cell.text);
    ASSERT_EQ(cell.cell.length, want.cell.length);
    ASSERT_EQ(cell.cell.value, want.cell.value);
    ASSERT_EQ(cell.colour, want.colour);
}

TEST(Points, EveryFieldOfDigitsReadsAsTheCell) {
    for (odds::OddsTable table : kTables) {
        const int width = odds::FieldWidth(table);
        // The table's last field, which the record's date follows.
        const odds::TablePlace& place = odds::TablePlaces(table).back();
        odds::RaceRecord record = ZeroRecord();
        int top = 1;
        for (int k = 0; k < width; ++k) top *= 10;
        for (int v = 0; v < top; ++v) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%0*d", width, v);
            std::memcpy(record.at(place.offset), digits, std::size_t(width));
            ExpectPointIsCell(record, table, place);
        }
    }
}

TEST(Points, FieldsOfAnyBytesReadAsTheCell) {
    // Blanks, signs, markers, digits, letters, the zero byte, high bytes.
    const unsigned char alphabet[] = " \t\r+-*/0123456789a\0\xFF\x82";
    std::mt19937 random(1114);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    for (odds::OddsTable table : kTables) {
        const std::span<const odds::TablePlace> places = odds::TablePlaces(table);
        odds::RaceRecord record = ZeroRecord();
        for (int round = 0; round < 40000; ++round) {
            const odds::TablePlace& place = places[std::size_t(round) % places.size()];
            for (int k = 0; k < odds::FieldWidth(table); ++k)
                record.bytes[place.offset + std::size_t(k)] = alphabet[pick(random)];
            ExpectPointIsCell(record, table, place);
        }
        // Numbers padded with blanks, signed, and stopped by another byte.
        for (const char* field : {"  123", "    0", " -999", "+9999", "-+123", " +12 ", "12 34",
                                  "\t\t\t\t7", "0012a", "     ", "99999", "10000", "09995", "09994",
                                  " -12345", "999999", "099995", "099994", "+99999"}) {
            const odds::TablePlace& place = places.back();
            std::memset(record.at(place.offset), '0', std::size_t(odds::FieldWidth(table)));
            std::memcpy(record.at(place.offset), field,
                        std::min(std::strlen(field), std::size_t(odds::FieldWidth(table))));
            ExpectPointIsCell(record, table, place);
        }
    }
}

// The label the fields give is the viewer's race label, whatever the key's
// fields hold: blanks, signs, other bytes, codes beyond the course table.
TEST(RaceFieldsLabel, IsTheViewersLabelForAnyKeyBytes) {
    const unsigned char alphabet[] = " -+0123456789a\xFF";
    std::mt19937 random(1125);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    namespace f = odds::field;
    const std::pair<std::size_t, int> fields[] = {
        {f::kCourse, 2}, {f::kMeeting, 2}, {f::kDay, 2},       {f::kRaceNo, 2},
        {f::kYear, 4},   {f::kMonth, 2},   {f::kDayOfMonth, 2}};
    odds::RaceRecord record = ZeroRecord();
    for (int round = 0; round < 20000; ++round) {
        for (const auto& [offset, width] : fields) {
            const bool digits = round % 3 != 0;
            for (int k = 0; k < width; ++k)
                record.bytes[offset + std::size_t(k)] =
                    digits ? '0' + random() % 10 : alphabet[pick(random)];
        }
        ASSERT_EQ(ReadRaceFields(record).label,
                  std::string(static_cast<LPCTSTR>(RaceLabel(record))))
            << std::string(reinterpret_cast<const char*>(record.bytes), 24);
    }
}

// The printers' text made in place is the cell's text of every number and
// marker in every table.
TEST(Points, QuickTextIsTheCellsText) {
    for (odds::OddsTable table : kTables) {
        std::vector<OddsPoint> points;
        for (int m = 1; m < 4; ++m) points.push_back({0, odds::OddsMarker(m)});
        for (int t = -1000; t < 1000500; ++t) points.push_back({t, odds::OddsMarker::None});
        for (const OddsPoint p : points) {
            const PointText want = TextOf(p, table), got = QuickText(p, table);
            ASSERT_EQ(std::string(got.right, 8), std::string(want.right, 8)) << p.tenths;
            ASSERT_EQ(got.length, want.length) << p.tenths;
        }
    }
}

TEST(SharpFalls, AFallOfTheThresholdCountsThroughTheRounding) {
    const OddsPoint scratched{0, odds::OddsMarker::Scratched};
    const OddsPoint capped{0, odds::OddsMarker::Capped};
    struct Case {
        OddsPoint before, after;
        double threshold;
        bool fell;
    } cases[] = {
        // Exactly 20% down, some of them a hair less in doubles.
        {{100, {}}, {80, {}}, 20, true},
        {{35, {}}, {28, {}}, 20, true},
        {{15, {}}, {12, {}}, 20, true},
        {{95, {}}, {76, {}}, 20, true},
        {{1000, {}}, {800, {}}, 20, true},
        // Just short of it, and past it.
        {{100, {}}, {81, {}}, 20, false},
        {{999, {}}, {800, {}}, 20, false},
        {{1001, {}}, {800, {}}, 20, true},
        {{3, {}}, {2, {}}, 33.3, true},
        {{3, {}}, {2, {}}, 33.4, false},
        // The later odds must be above 0, the earlier a number above 0.
        {{100, {}}, {0, {}}, 20, false},
        {{100, {}}, {-5, {}}, 20, false},
        {{0, {}}, {10, {}}, 0, false},
        {{-10, {}}, {-50, {}}, 20, false},
        {scratched, {10, {}}, 20, false},
        {{100, {}}, scratched, 20, false},
        {capped, {10, {}}, 20, false},
        // A threshold of 0 takes any fall, and unchanged odds for none.
        {{100, {}}, {100, {}}, 0, false},
        {{100, {}}, {99, {}}, 0, true},
        {{100, {}}, {101, {}}, 0, false},
        {{100, {}}, {1, {}}, 100, false},
    };
    for (const Case& c : cases) {
        const SharpFall fall(c.threshold);
        EXPECT_EQ(fall(c.before, c.after), c.fell)
            << c.before.tenths << " to " << c.after.tenths << " at " << c.threshold;
        CellData before, after;
        before.tenths = c.before.tenths;
        before.marker = c.before.marker;
        after.tenths = c.after.tenths;
        after.marker = c.after.marker;
        EXPECT_EQ(IsSharpFall(before, after, c.threshold), c.fell);
    }
    EXPECT_TRUE(IsScratching({10, {}}, scratched));
    EXPECT_FALSE(IsScratching(capped, scratched));
    EXPECT_FALSE(IsScratching(scratched, scratched));
}

// The printers round each change in whole numbers; the doubles' rounding
// of ChangePct is what they must give, exact halves and the shortened
// odds that alone can fall included.
TEST(Changes, RoundedInWholeNumbersAsTheDoublesRoundThem) {
    using history_print::ChangeShown;
    using history_print::ChangeTenths;
    const auto expect = [](int a, int b) {
        const OddsPoint before{a, odds::OddsMarker::None}, after{b, odds::OddsMarker::None};
        const std::optional<double> pct = ChangePct(before, after);
        ASSERT_TRUE(pct) << a << " to " << b;
        ASSERT_EQ(ChangeTenths(before, after), *Fixed1Tenths(*pct)) << a << " to " << b;
        ASSERT_EQ(*pct < 0, b < a) << a << " to " << b;
    };
    int halves = 0;
    for (int a = 1; a <= 1200; ++a)
        for (int b = -20; b <= 1200; ++b) {
            expect(a, b);
            if (2000LL * (b - a) % a == 0 && 2000LL * (b - a) / a % 2 != 0) ++halves;
        }
    EXPECT_GT(halves, 1000);  // 16 to 17 is 6.25% among them
    std::mt19937 random(7);
    const auto draw = [&](int most) { return std::uniform_int_distribution<int>(1, most)(random); };
    for (int k = 0; k < 1000000; ++k) expect(draw(999999), draw(999999));
    // Near and past the bound of the whole numbers, where the doubles serve.
    for (int a : {1, 2, 3, 7, 999999, (1 << 24) - 1, 1 << 24, 1 << 30})
        for (int b : {1, 5, 999999, (1 << 24) - 1, 1 << 24, (1 << 24) + 1, 1 << 30}) expect(a, b);
    // A fall told from the rounded change is the fall of the change itself,
    // at thresholds that many changes meet exactly.
    for (double threshold : {0.0, 1.6, 5.0, 12.5, 20.0, 33.3, 50.0, 99.9, 100.0}) {
        const SharpFall fall(threshold);
        for (int a = 1; a <= 400; ++a)
            for (int b = 1; b <= 400; ++b) {
                const OddsPoint before{a, {}}, after{b, {}};
                ASSERT_EQ(fall.FellByTenths(before, after, ChangeTenths(before, after)),
                          fall(before, after))
                    << a << " to " << b << " at " << threshold;
            }
    }
    // A change is shown between two numbers above 0 only.
    const OddsPoint scratched{0, odds::OddsMarker::Scratched};
    const OddsPoint capped{0, odds::OddsMarker::Capped};
    const OddsPoint points[] = {{10, {}}, {0, {}}, {-5, {}}, scratched, capped, {1, {}}};
    for (OddsPoint before : points)
        for (OddsPoint after : points) {
            EXPECT_EQ(ChangeShown(before, after), ShownChangePct(before, after).has_value());
            EXPECT_EQ(ChangeShown(before, after), ChangeFromFirstPct(before, after).has_value());
        }
}

TEST(Builder, HoldsARecordOnceByItsBytesAndLinesUpTheCells) {
    auto record = [](int raceNo, const char* announced, int win1) {
        odds::RaceRecord r = ZeroRecord();
        char text[8];
        std::snprintf(text, sizeof text, "%02d", raceNo);
        std::memcpy(r.at(odds::field::kRaceNo), text, 2);
        std::memcpy(r.at(odds::field::kYear), "20261114", 8);
        std::memcpy(r.at(odds::field::kCourse), "05", 2);
        r.bytes[odds::field::kOddsKind] = '1';
        std::memcpy(r.at(odds::field::kAnnounced), announced, 4);
        std::memcpy(r.at(odds::field::kCreated), "20261114", 8);
        std::snprintf(text, sizeof text, "%05d", win1);
        std::memcpy(r.at(odds::WinFieldOffset(1)), text, 5);
        return r;
    };
    HistoryBuilder builder;
    const Source source{"f.odds", "", 1};
    builder.Add(record(2, "0930", 100), source);
    builder.Add(record(1, "0900", 50), source);
    builder.Add(record(2, "0900", 120), source);
    builder.Add(record(2, "0930", 100), source);  // the same bytes again
    odds::RaceRecord last = record(2, "0930", 100);
    last.bytes[odds::field::kCreated - 1] = '1';  // one byte apart, in the odds
    builder.Add(last, source);
    EXPECT_EQ(builder.added(), 5);
    const std::vector<RaceHistory> races = builder.Finish().races;
    ASSERT_EQ(races.size(), 2u);
    EXPECT_EQ(races[0].fields().key.raceNo, 1);
    ASSERT_EQ(races[1].snapshots.size(), 3u);
    // By time, then by arrival.
    EXPECT_EQ(races[1].snapshots[0].fields.announcedNumber, 900);
    EXPECT_EQ(races[1].snapshots[1].arrival, 0);
    EXPECT_EQ(races[1].snapshots[2].arrival, 4);
    for (const Snapshot& s : races[1].snapshots)
        EXPECT_EQ(s.fields.label, races[1].snapshots[0].fields.label);

    const TableHistory win = races[1].Table(odds::OddsTable::Win);
    ASSERT_EQ(win.snapshots(), 3u);
    EXPECT_EQ(win.line(0)[0].tenths, 120);
    EXPECT_EQ(win.line(0)[2].tenths, 100);
    // A stretch of the same.
    const TableHistory later(races[1], odds::OddsTable::Win, 1, 2);
    EXPECT_EQ(later.line(0)[0].tenths, 100);
    const std::optional<double> fromFirst = win.ChangeFromFirstPct(0);
    ASSERT_TRUE(fromFirst);
    EXPECT_EQ(Fixed1(*fromFirst), "-16.7");
    // Many, twice over, the second time backwards.
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 300; ++k) {
            const int n = round == 0 ? k : 299 - k;
            builder.Add(record(3, "1000", 100 + n), source);
        }
    EXPECT_EQ(builder.added(), 600);
    const std::vector<RaceHistory> many = builder.Finish().races;
    ASSERT_EQ(many.size(), 1u);
    ASSERT_EQ(many[0].snapshots.size(), 300u);
    const TableHistory all = many[0].Table(odds::OddsTable::Win);
    for (std::size_t k = 0; k < 300; ++k) EXPECT_EQ(all.line(0)[k].tenths, 100 + int(k));

    const std::vector<Line> lines = races[1].Lines(odds::OddsTable::Win, 10);
    ASSERT_EQ(lines.size(), std::size_t(odds::kHorses));
    EXPECT_EQ(lines[0].sharpFalls, std::vector<int>{1});
    EXPECT_FALSE(lines[0].changePct[0]);
    EXPECT_EQ(Fixed1(*lines[0].changePct[1]), "-16.7");
    EXPECT_EQ(Fixed1(*lines[0].changePct[2]), "0.0");
}

// show's cells written whole (PutCellsJson, AppendCellRowsCsv) against the
// cell writers one key and one column at a time, in pretty JSON, compact
// JSON and CSV, for records whose fields hold any bytes: digits of every
// length, blanks, signs, markers, large and negative numbers.
TEST(CellShapes, WrittenWholeAsTheCellWritersWriteThem) {
    const unsigned char alphabet[] = " -*/0123456789a\xFF";
    const char* const fields[] = {"00000",  "00100",  "00101",  "00999", "01000",  "09999",
                                  "10000",  "99999",  "12345",  "  -12", "-1234",  "     ",
                                  "*0000",  "/////",  "-----",  "0001 ", "000000", "099999",
                                  "100000", "999999", "  -123", "    00"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    for (int round = 0; round < 300; ++round) {
        odds::RaceRecord record = ZeroRecord();
        for (odds::OddsTable table : kTables)
            for (const odds::TablePlace& place : odds::TablePlaces(table)) {
                unsigned char* field = record.at(place.offset);
                const std::size_t width = std::size_t(odds::FieldWidth(table));
                if (random() % 2) {
                    const char* f = fields[random() % std::size(fields)];
                    std::memcpy(field, f, std::min(width, std::strlen(f)));
                } else {
                    for (std::size_t k = 0; k < width; ++k) field[k] = alphabet[pick(random)];
                }
            }
        for (odds::OddsTable table : kTables) {
            for (bool pretty : {true, false}) {
                std::string want, got;
                JsonWriter generic(want, pretty);
                generic.BeginObject();
                generic.Key(TableKey(table)).BeginArray();
                ForEachCell(record, table, [&](const CellData& c) {
                    generic.BeginObject(true);
                    PutCellJson(generic, c, table);
                    generic.EndObject();
                });
                generic.EndArray();
                generic.EndObject();
                JsonWriter whole(got, pretty);
                whole.BeginObject();
                whole.Key(TableKey(table)).BeginArray();
                PutCellsJson(whole, record, table);
                whole.EndArray();
                whole.EndObject();
                ASSERT_EQ(got, want) << round << (pretty ? " pretty" : " compact");
            }
            const std::string prefix = "7,0,\xE4\xBA\xAC\xE9\x83\xBD,1,1,1,";
            std::string want, got = "kept,";
            ForEachCell(record, table, [&](const CellData& c) {
                want += prefix;
                AppendCellCsv(want, c, table);
                want += "\r\n";
            });
            AppendCellRowsCsv(got, prefix, record, table);
            ASSERT_EQ(got, "kept," + want) << round;
        }
    }
}

// Races of several courses, days and numbers, their snapshots (forecasts,
// times out of order, the same bytes twice) mixed as files of a season mix
// them: the builder's races and snapshots stand in the order of a plain
// model of the list (races by label, one label in the order its first record
// came; snapshots forecast first, then by time, creation date and arrival),
// and KeepOnly gives each index the same race as the whole list.
TEST(Builder, GroupsAndOrdersAMixedSeasonAsTheListDoesAndKeepsOnlyTheRaceAsked) {
    std::mt19937 random(29);
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    const auto put = [](odds::RaceRecord& r, std::size_t at, int width, int value) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*d", width, value);
        std::memcpy(r.at(at), text, std::size_t(width));
    };
    std::vector<odds::RaceRecord> records;
    for (int race = 0; race < 90; ++race) {
        odds::RaceRecord base = ZeroRecord();
        put(base, odds::field::kCourse, 2, race % 10 == 9 ? 12 : race % 10);  // 12: no name
        put(base, odds::field::kMeeting, 2, 1 + pick(3));
        put(base, odds::field::kDay, 2, 1 + pick(8));
        put(base, odds::field::kRaceNo, 2, 1 + race % 12);
        put(base, odds::field::kYear, 4, 2026);
        put(base, odds::field::kMonth, 2, 1 + pick(12));
        put(base, odds::field::kDayOfMonth, 2, 1 + pick(28));
        for (int k = 1 + pick(5); k > 0; --k) {
            odds::RaceRecord r = base;
            const bool forecast = pick(6) == 0;
            r.bytes[odds::field::kOddsKind] = forecast ? '0' : '1';
            put(r, odds::field::kAnnounced, 4, forecast ? 0 : 900 + pick(4) * 100 + pick(4) * 15);
            put(r, odds::field::kCreated, 8, 20260100 + 1 + pick(3));
            put(r, odds::WinFieldOffset(1), 5, 10 + pick(3));
            records.push_back(r);
            if (pick(4) == 0) records.push_back(r);  // a file given twice
        }
    }
    std::shuffle(records.begin(), records.end(), random);

    // The model: races by key in the order of their first records, each
    // record kept once, then sorted stably.
    struct Model {
        RaceKey key;
        std::string label;
        std::vector<long long> arrivals;  // of the snapshots held
    };
    std::vector<Model> model;
    for (std::size_t a = 0; a < records.size(); ++a) {
        const RaceFields f = ReadRaceFields(records[a]);
        auto it = std::find_if(model.begin(), model.end(),
                               [&](const Model& m) { return m.key == f.key; });
        if (it == model.end()) {
            model.push_back(Model{f.key, f.label, {}});
            it = model.end() - 1;
        }
        const bool again = std::any_of(it->arrivals.begin(), it->arrivals.end(), [&](long long b) {
            return std::memcmp(records[std::size_t(b)].bytes, records[a].bytes,
                               odds::kRecordSize) == 0;
        });
        if (!again) it->arrivals.push_back((long long)a);
    }
    std::stable_sort(model.begin(), model.end(), [](const Model& x, const Model& y) {
        return std::lexicographical_compare(
            x.label.begin(), x.label.end(), y.label.begin(), y.label.end(),
            [](char p, char q) { return (unsigned char)p < (unsigned char)q; });
    });
    for (Model& m : model)
        std::stable_sort(m.arrivals.begin(), m.arrivals.end(), [&](long long x, long long y) {
            const RaceFields a = ReadRaceFields(records[std::size_t(x)]);
            const RaceFields b = ReadRaceFields(records[std::size_t(y)]);
            const auto order = [](const RaceFields& f) {
                const bool forecast = f.oddsKind == OddsKind::Forecast;
                return std::make_tuple(forecast ? 0 : 1, forecast ? 0 : f.announcedNumber,
                                       f.createdNumber);
            };
            return order(a) < order(b);
        });
    ASSERT_GT(model.size(), 60u);

    const auto arrivals = [](const RaceHistory& race) {
        std::vector<long long> a;
        for (const Snapshot& s : race.snapshots) a.push_back(s.arrival);
        return a;
    };
    HistoryBuilder all;
    for (const odds::RaceRecord& r : records) all.Add(r, Source{"season.odds", "", 1});
    const HistoryRaces list = all.Finish();
    EXPECT_EQ(list.count, model.size());
    ASSERT_EQ(list.races.size(), model.size());
    for (std::size_t k = 0; k < model.size(); ++k) {
        EXPECT_EQ(list.numbers[k], int(k));
        EXPECT_EQ(list.races[k].fields().key, model[k].key) << k;
        EXPECT_EQ(arrivals(list.races[k]), model[k].arrivals) << k;
    }

    for (int index : {0, 1, 2, 17, int(model.size()) / 2, int(model.size()) - 1, int(model.size()),
                      int(model.size()) + 3}) {
        HistoryBuilder one;
        one.KeepOnly(index);
        for (const odds::RaceRecord& r : records) one.Add(r, Source{"season.odds", "", 1});
        EXPECT_EQ(one.added(), (long long)records.size());
        const HistoryRaces kept = one.Finish();
        EXPECT_EQ(kept.count, model.size()) << index;
        if (index >= int(model.size())) {
            EXPECT_TRUE(kept.races.empty()) << index;
            continue;
        }
        ASSERT_EQ(kept.races.size(), 1u) << index;
        EXPECT_EQ(kept.numbers, std::vector<int>{index});
        EXPECT_EQ(kept.races[0].fields().key, model[std::size_t(index)].key) << index;
        EXPECT_EQ(arrivals(kept.races[0]), model[std::size_t(index)].arrivals) << index;
    }
}

}  // namespace
}  // namespace qodds

// The generator's days and series as it writes them, and its arguments.
#include "tools/oddsgen/oddsgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "odds/record.h"
#include "tests/tools/record_fields.h"

namespace {

using oddsgen::BracketOf;
using oddsgen::Date;
using oddsgen::DayOptions;
using oddsgentest::Field;
using oddsgentest::IsMarker;
using oddsgentest::Num;

namespace f = odds::field;

// A field is either one marker repeated or zero-filled digits.
bool IsWellFormed(const std::string& field) {
    // A marker must fill the whole field: "-----" passes, while "--0--" fails whichever branch it
    // takes, since a dash is no digit either.
    if (IsMarker(field)) return field.find_first_not_of(field[0]) == std::string::npos;
    // Blanks, signs and decimal points fail here. The callers use std::stoi on fields that are not
    // markers, and it would accept a leading blank or sign without complaint.
    return field.find_first_not_of("0123456789") == std::string::npos;
}

// Cuts a day file back into records of the fixed size. The division rounds down, so a partial
// record at the end would be dropped silently; a test that cares about the file's length has to
// check it before calling this.
std::vector<odds::RaceRecord> Split(const std::string& bytes) {
    std::vector<odds::RaceRecord> out(bytes.size() / odds::kRecordSize);
    for (std::size_t k = 0; k < out.size(); ++k)
        std::memcpy(out[k].bytes, bytes.data() + k * odds::kRecordSize, odds::kRecordSize);
    return out;
}

// One day to generate and the name it goes by. The name becomes part of the test's name, so it
// must be unique within the suite and hold letters and digits.
struct DayCase {
    const char* name;
    DayOptions options;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

// Both TEST_P bodies on this fixture run for each DayCase, so a day added to the list is checked
// for its record layout and for its payout rates.
class GeneratedDay : public ::testing::TestWithParam<DayCase> {};

// Writes one day and reads it back through the field offsets, checking the header against the
// options and then the three odds tables against the header's own entry and scratching counts.
TEST_P(GeneratedDay, RecordsAreWholeAndTheirFieldsSane) {
    const DayOptions& o = GetParam().options;
    const std::string bytes = oddsgen::WriteDay(oddsgen::PlanDay(o));
    // This has to hold before Split is called, as Split would hide a short or overlong tail.
    ASSERT_EQ(bytes.size(), std::size_t(o.races) * odds::kRecordSize);
    const bool forecast = o.kindFlag == oddsgen::kForecastFlag;
    // A forecast is dated the day before its races: one for 1 January 2027 must carry 20261231 as
    // its creation date, while the race date in the header stays 20270101.
    const long created = oddsgen::DateNumber(forecast ? oddsgen::DayBefore(o.date) : o.date);

    int k = 0;
    for (const odds::RaceRecord& rec : Split(bytes)) {
        // Counted up before use, because race numbers start at 1 and the records must stand in
        // race order.
        ++k;
        SCOPED_TRACE("race " + std::to_string(k));
        EXPECT_EQ(rec.bytes[f::kTerminator], '\r');
        EXPECT_EQ(rec.bytes[f::kTerminator + 1], '\n');
        EXPECT_EQ(Num(rec, f::kCourse, 2), o.course);
        EXPECT_EQ(Num(rec, f::kMeeting, 2), o.meeting);
        EXPECT_EQ(Num(rec, f::kDay, 2), o.day);
        EXPECT_EQ(Num(rec, f::kRaceNo, 2), k);
        EXPECT_EQ(Num(rec, f::kYear, 4), o.date.year);
        EXPECT_EQ(Num(rec, f::kMonth, 2), o.date.month);
        EXPECT_EQ(Num(rec, f::kDayOfMonth, 2), o.date.day);
        EXPECT_EQ(rec.bytes[f::kOddsKind], static_cast<unsigned char>(o.kindFlag));
        EXPECT_EQ(Num(rec, f::kCreated, 8), created);

        const int hhmm = Num(rec, f::kAnnounced, 4);
        // The time is HHMM read as one decimal number, so a range check alone would let 1275
        // through; the last two digits need their own limit.
        EXPECT_LT(hhmm % 100, 60);
        if (forecast) {
            // Forecast times run from 12:00 to 19:59, on the day before the races by the creation
            // date checked above.
            EXPECT_GE(hhmm, 1200);
            EXPECT_LT(hhmm, 2000);
        } else {
            // Advance odds are announced on the day, before the race.
            EXPECT_GE(hhmm, 900);
            EXPECT_LT(hhmm, 1700);
        }

        const int entries = Num(rec, f::kEntries, 2);
        // Eight is the smallest field that puts a horse in each of the eight brackets, which the
        // bracket check further down relies on.
        EXPECT_GE(entries, 8);
        EXPECT_LE(entries, 18);
        int dashes = 0;
        for (int h = 1; h <= odds::kHorses; ++h) {
            const std::string w = Field(rec, odds::WinFieldOffset(h), odds::kWinWidth);
            EXPECT_TRUE(IsWellFormed(w)) << "horse " << h << ": " << w;
            // Comparing two truth values checks both directions: with 10 entries, horses 11 to 18
            // must show slashes and horses 1 to 10 must not.
            EXPECT_EQ(w[0] == '/', h > entries) << "horse " << h << ": " << w;
            if (w[0] == '-') ++dashes;
            if (!IsMarker(w)) {
                // Odds are stored in tenths, so 10 means 1.0, the lowest odds a field may show.
                EXPECT_GE(std::stoi(w), 10) << "horse " << h;
            }
        }
        // The scratching count in the header must agree with the dashes in the win table, and at
        // least one horse must be left to run.
        EXPECT_EQ(Num(rec, f::kScratched, 2), dashes);
        EXPECT_LT(dashes, entries);

        // Pairs are stored once, with i below j. The higher number alone therefore decides whether
        // the pair lies beyond the field.
        for (int i = 1; i < odds::kHorses; ++i)
            for (int j = i + 1; j <= odds::kHorses; ++j) {
                const std::string q =
                    Field(rec, odds::QuinellaFieldOffset(i, j), odds::kQuinellaWidth);
                EXPECT_TRUE(IsWellFormed(q)) << i << "-" << j << ": " << q;
                EXPECT_EQ(q[0] == '/', j > entries) << i << "-" << j << ": " << q;
                if (!IsMarker(q)) {
                    EXPECT_GE(std::stoi(q), 10) << i << "-" << j;
                }
            }
        // Unlike horses, a bracket can pair with itself, so b starts at a: 8 * 9 / 2 = 36 fields.
        for (int a = 1; a <= odds::kBrackets; ++a)
            for (int b = a; b <= odds::kBrackets; ++b) {
                const std::string br =
                    Field(rec, odds::BracketFieldOffset(a, b), odds::kBracketWidth);
                EXPECT_TRUE(IsWellFormed(br)) << a << "-" << b << ": " << br;
                // Every bracket has a horse, so only (a, a) of a bracket of one
                // cannot exist.
                int inA = 0;
                // Scratched horses are counted too, since BracketOf goes by the entries. A bracket
                // of two that loses a horse therefore must not show slashes at (a, a). With 9
                // entries bracket 8 holds two horses, so (8, 8) exists while (1, 1) to (7, 7) do
                // not.
                for (int h = 1; h <= entries; ++h) inA += BracketOf(entries, h) == a ? 1 : 0;
                EXPECT_EQ(br[0] == '/', a == b && inA == 1) << a << "-" << b << ": " << br;
                if (!IsMarker(br)) {
                    EXPECT_GE(std::stoi(br), 10) << a << "-" << b;
                }
            }
    }
}

// The chances behind the odds of a table add up to 1 and each odds value is
// the payout over its chance cut down to tenths: the exact value lies in
// [t, t + 1) tenths. So sum(1 / (t + 1)) < 1 / (10 payout) <= sum(1 / t),
// where a capped field adds at most one over its field's limit to the right.
// This pins the payout rate to the truncation error and nothing wider.
void ExpectPayout(const std::vector<std::string>& fields, double payout, long limit,
                  const std::string& what) {
    // Bounds on the sum of the reciprocals of the exact odds in tenths. Nine equal horses at a
    // payout of 0.8 all show 72: low is 9 / 73 = 0.1233, high is 9 / 72 = 0.125 and the target is
    // 0.125. A field raised to the floor of 1.0 does not fit the scheme: 7.75 tenths shown as 10
    // adds 0.1 to high where 0.129 is due.
    double low = 0.0, high = 0.0;
    int caps = 0;
    for (const std::string& field : fields) {
        // The count comes before the skip, which leaves the loop body for marker fields. Scratched
        // and absent horses have no chance and rightly add nothing to either sum.
        if (field[0] == '*') ++caps;
        if (IsMarker(field)) continue;
        const double t = std::stod(field);
        low += 1.0 / (t + 1.0);
        high += 1.0 / t;
    }
    // A field is capped when its tenths reach the limit, so its reciprocal is at most 1 / limit,
    // and zero for a horse of no chance. The lower bound needs no such term: leaving out a
    // positive amount keeps it a lower bound.
    high += caps / double(limit);
    // A chance p gives 10 * payout / p tenths, whose reciprocal is p / (10 * payout). As the
    // chances add up to 1, the reciprocals add up to 1 / (10 * payout): 0.125 for a payout of 0.8.
    const double target = 1.0 / (10.0 * payout);
    EXPECT_LT(low, target) << what;
    // The upper bound is reached when nothing was cut off, as with the nine equal horses, and
    // rounding in the sum could then leave high a hair below the target. The factor absorbs that
    // and no more.
    EXPECT_GE(high * (1.0 + 1e-12), target) << what;
}

// Collects the fields of each table as text, markers included, and leaves it to ExpectPayout to
// sort them. A table has to be complete, since a missing field would take its chance out of the
// sum.
TEST_P(GeneratedDay, OddsKeepThePayoutRates) {
    int k = 0;
    for (const odds::RaceRecord& rec :
         Split(oddsgen::WriteDay(oddsgen::PlanDay(GetParam().options)))) {
        const std::string race = "race " + std::to_string(++k);
        std::vector<std::string> win, bracket, quinella;
        for (int h = 1; h <= odds::kHorses; ++h)
            win.push_back(Field(rec, odds::WinFieldOffset(h), odds::kWinWidth));
        for (int a = 1; a <= odds::kBrackets; ++a)
            for (int b = a; b <= odds::kBrackets; ++b)
                bracket.push_back(Field(rec, odds::BracketFieldOffset(a, b), odds::kBracketWidth));
        for (int i = 1; i < odds::kHorses; ++i)
            for (int j = i + 1; j <= odds::kHorses; ++j)
                quinella.push_back(
                    Field(rec, odds::QuinellaFieldOffset(i, j), odds::kQuinellaWidth));
        // The limits follow from the field widths: five digits hold up to 99999 tenths, six digits
        // up to 999999.
        ExpectPayout(win, 0.80, 100000, race + " win");
        ExpectPayout(bracket, 0.775, 100000, race + " bracket quinella");
        ExpectPayout(quinella, 0.775, 1000000, race + " quinella");
    }
}

// The number of races is left at its default, which is 12 as the tests below assert. Meeting and
// day are neighbouring ints, so swapped arguments would compile.
DayOptions Day(int course, Date date, int meeting, int day, std::uint64_t seed, char kind) {
    DayOptions o;
    o.course = course;
    o.date = date;
    o.meeting = meeting;
    o.day = day;
    o.seed = seed;
    o.kindFlag = kind;
    return o;
}

// Mixes both kinds of odds and several courses. The forecast for 1 January makes the creation date
// cross a year.
INSTANTIATE_TEST_SUITE_P(
    Days, GeneratedDay,
    ::testing::Values(DayCase{"TokyoAdvance", Day(4, {2026, 11, 7}, 5, 1, 1, '1')},
                      DayCase{"KyotoForecast", Day(0, {2026, 11, 7}, 5, 1, 2, '0')},
                      DayCase{"NakayamaNewYearForecast", Day(5, {2027, 1, 1}, 1, 1, 77, '0')},
                      DayCase{"HakodateAdvance", Day(9, {2026, 7, 4}, 1, 3, 12345, '1')}),
    [](const ::testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

// The same options are planned and written twice from scratch, so state carried over from one call
// to the next would show up as a difference.
TEST(GeneratedDayTest, SameSeedSameBytesOtherSeedOtherBytes) {
    const DayOptions o = Day(4, {2026, 11, 7}, 5, 1, 42, '1');
    const std::string first = oddsgen::WriteDay(oddsgen::PlanDay(o));
    EXPECT_EQ(first, oddsgen::WriteDay(oddsgen::PlanDay(o)));

    DayOptions other = o;
    other.seed = 43;
    EXPECT_NE(first.substr(f::kWin), oddsgen::WriteDay(oddsgen::PlanDay(other)).substr(f::kWin));
    // Two courses on one day with one seed still get their own odds.
    other = o;
    other.course = 0;
    EXPECT_NE(first.substr(f::kWin), oddsgen::WriteDay(oddsgen::PlanDay(other)).substr(f::kWin));
}

// A series through the morning: the day's races in every snapshot, the same
// horses and markers but for the one scratching, the times a step apart,
// the odds those of the strengths at the payout rates, and the main race's
// outsider falling sharply once.
TEST(SeriesTest, SnapshotsOfTheSameRacesWithAFallAndAScratching) {
    const DayOptions day = Day(5, {2026, 11, 14}, 5, 3, 1114, '1');
    oddsgen::SeriesOptions series;
    // Seven snapshots ten minutes apart from 09:00 end at 10:00, so the times have to carry into a
    // new hour.
    series.snapshots = 7;
    series.every = 10;
    series.from = 900;
    const auto snapshots = oddsgen::PlanSeries(day, series);
    ASSERT_EQ(snapshots.size(), 7u);
    const auto first = Split(oddsgen::WriteDay(snapshots[0]));
    // The first snapshot is the plain day file but for its time.
    const auto plain = Split(oddsgen::WriteDay(oddsgen::PlanDay(day)));
    ASSERT_EQ(first.size(), plain.size());
    // The compared span starts at the win table and ends before byte 1217, which keeps the
    // announcement time out of the comparison.
    for (std::size_t r = 0; r < first.size(); ++r)
        EXPECT_EQ(Field(first[r], f::kWin, 1217 - f::kWin),
                  Field(plain[r], f::kWin, 1217 - f::kWin));

    // SeriesMainRace gives a race number counted from 1; the tests below need an index into the
    // records.
    const int main = oddsgen::SeriesMainRace(12) - 1;
    const int turn = oddsgen::SeriesTurn(7);
    // Totals over all snapshots and races, checked once the loops are done.
    int falls = 0, scratchings = 0;
    for (std::size_t k = 0; k < snapshots.size(); ++k) {
        const auto records = Split(oddsgen::WriteDay(snapshots[k]));
        // Stops the test before the indexing into first and by main could run past the end.
        ASSERT_EQ(records.size(), 12u);
        for (std::size_t r = 0; r < records.size(); ++r) {
            const odds::RaceRecord& now = records[r];
            const odds::RaceRecord& start = first[r];
            // The race itself does not change: key, field size, creation.
            EXPECT_EQ(Field(now, 0, f::kOddsKind + 1), Field(start, 0, f::kOddsKind + 1));
            // The time is worked out in minutes and then turned into HHMM. For the last snapshot
            // 540 + 60 = 600 minutes gives 1000, where adding 60 to 900 directly would give 960.
            const int minutes = 9 * 60 + int(k) * 10;
            EXPECT_EQ(Num(now, f::kAnnounced, 4), minutes / 60 * 100 + minutes % 60);
            EXPECT_EQ(Num(now, f::kEntries, 2), Num(start, f::kEntries, 2));
            for (int h = 1; h <= odds::kHorses; ++h) {
                const std::string a = Field(start, odds::WinFieldOffset(h), 5);
                const std::string b = Field(now, odds::WinFieldOffset(h), 5);
                // A horse that is absent or scratched in the first snapshot must stay so, with the
                // very same marker.
                if (a[0] == '/' || a[0] == '-') {
                    EXPECT_EQ(a, b) << "race " << r + 1 << " horse " << h;
                } else if (b[0] == '-') {
                    // Any dash that was not there at the start must belong to the main race and
                    // not come before the turn.
                    EXPECT_EQ(int(r), main);
                    EXPECT_GE(int(k), turn);
                    // Counted at the turn alone. The horse stays scratched to the end, so counting
                    // each dash would give one for every snapshot from the turn on.
                    if (int(k) == turn) ++scratchings;
                }
            }
            if (k == 0) continue;
            // Falls are measured against the snapshot just before, not the first one, so a slow
            // drift over the morning does not add up to a sharp fall.
            const auto before = Split(oddsgen::WriteDay(snapshots[k - 1]));
            for (int h = 1; h <= odds::kHorses; ++h) {
                const std::string a = Field(before[r], odds::WinFieldOffset(h), 5);
                const std::string b = Field(now, odds::WinFieldOffset(h), 5);
                // Needed before std::stoi, which throws on a marker; the newly scratched horse has
                // odds before the turn and dashes at it.
                if (IsMarker(a) || IsMarker(b)) continue;
                // Multiplying first matters, as 8 / 10 on its own is 0 in integers. For 99 tenths
                // the limit is 792 / 10 = 79, and since odds are whole tenths the cut changes no
                // outcome.
                if (std::stoi(b) <= std::stoi(a) * 8 / 10) ++falls;
            }
        }
        std::vector<std::string> win;
        const odds::RaceRecord rec = Split(oddsgen::WriteDay(snapshots[k]))[std::size_t(main)];
        for (int h = 1; h <= odds::kHorses; ++h)
            win.push_back(Field(rec, odds::WinFieldOffset(h), odds::kWinWidth));
        // Checked in every snapshot, so the chances must still add up to 1 after the outsider's
        // fall and after the scratching has taken a horse out.
        ExpectPayout(win, 0.80, 100000, "main race win, snapshot " + std::to_string(k));
    }
    EXPECT_EQ(scratchings, 1);
    // A lower bound, since falls are counted in all races. The exact snapshot of the main race's
    // fall is pinned by TheMainRaceTurnsHalfwayThrough.
    EXPECT_GE(falls, 1);
}

// The second argument of WriteDay names the damaged record counting from 1, so 7 is index 6 here.
// The comparison fails both when that record keeps its CR LF and when another one loses it.
TEST(GeneratedDayTest, DamageBreaksOnlyTheNamedTerminator) {
    const auto records =
        Split(oddsgen::WriteDay(oddsgen::PlanDay(Day(0, {2026, 11, 8}, 5, 2, 9, '1')), 7));
    ASSERT_EQ(records.size(), 12u);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const bool crlf = records[k].bytes[f::kTerminator] == '\r' &&
                          records[k].bytes[f::kTerminator + 1] == '\n';
        EXPECT_EQ(crlf, k != 6) << "record " << k + 1;
    }
}

TEST(DateTest, DayBeforeCrossesMonthsYearsAndLeapDays) {
    const auto before = [](Date d) { return oddsgen::DateNumber(oddsgen::DayBefore(d)); };
    EXPECT_EQ(before({2026, 11, 8}), 20261107);
    EXPECT_EQ(before({2026, 12, 1}), 20261130);
    EXPECT_EQ(before({2027, 1, 1}), 20261231);
    // These three cover the leap year rule: 2028 divides by 4 and has a 29 February, 2100 divides
    // by 100 but not by 400 and has none, 2000 divides by 400 and has one.
    EXPECT_EQ(before({2028, 3, 1}), 20280229);
    EXPECT_EQ(before({2100, 3, 1}), 21000228);
    EXPECT_EQ(before({2000, 3, 1}), 20000229);
}

struct ArgsCase {
    const char* name;
    // The views own no text, so they must point at string literals or at something else that
    // outlives the test run.
    std::vector<std::string_view> args;
    // Compared as a whole, so a change to the wording of a message has to be made here too.
    const char* error;  // what the refusal says
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class RefusedArgs : public ::testing::TestWithParam<ArgsCase> {};

// A refusal must leave the options empty as well as give its reason, so that a caller can go by
// either.
TEST_P(RefusedArgs, GiveAReason) {
    const oddsgen::ParseResult r = oddsgen::ParseArgs(GetParam().args);
    EXPECT_FALSE(r.options.has_value());
    EXPECT_EQ(r.error, GetParam().error);
}

// A command line with all that is required except the output. The extra arguments go last, so a
// case can repeat an option such as --date with a bad value and expect the error for that value.
// An empty list gives the bare base.
std::vector<std::string_view> With(std::vector<std::string_view> extra) {
    std::vector<std::string_view> a = {"--course", "4",     "--date", "20261107", "--meeting",
                                       "5",        "--day", "1",      "--seed",   "7"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// NoCourse spells out its arguments because With supplies --course. 20260229 has the right shape
// but 2026 is no leap year, while 2026117 is one digit short; the two get different messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArgs,
    ::testing::Values(
        ArgsCase{"NoOutput", With({}), "--output is required"},
        ArgsCase{"NoCourse",
                 {"--date", "20261107", "--meeting", "5", "--day", "1", "--seed", "7", "-o", "x"},
                 "--course is required"},
        ArgsCase{"CourseTen", With({"--course", "10", "-o", "x"}),
                 "--course: must be a code from 0 to 9"},
        ArgsCase{"NotADay", With({"--date", "20260229", "-o", "x"}),
                 "--date: not a day of the calendar"},
        ArgsCase{"ShortDate", With({"--date", "2026117", "-o", "x"}), "--date: must be YYYYMMDD"},
        ArgsCase{"BothKinds", With({"--forecast", "--advance", "-o", "x"}),
                 "give only one of --forecast and --advance"},
        ArgsCase{"DamageBeyondTheDay", With({"--damage", "13", "-o", "x"}),
                 "--damage: must name a record from 1 to 12"},
        ArgsCase{"SeedNotANumber", With({"--seed", "7x", "-o", "x"}),
                 "--seed: must be a whole number"},
        ArgsCase{"ValueMissing", With({"-o"}), "-o: needs a value"},
        ArgsCase{"UnknownOption", With({"--races", "6", "-o", "x"}), "--races: unknown option"},
        // An unknown option last was taken for one that lacks its value.
        ArgsCase{"UnknownOptionLast", With({"-o", "x", "--foo"}), "--foo: unknown option"},
        ArgsCase{"FlagWithValue", With({"--forecast=yes", "-o", "x"}),
                 "--forecast: takes no value"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

TEST(ParseArgsTest, TakesEveryOption) {
    const oddsgen::ParseResult r =
        oddsgen::ParseArgs(With({"--forecast", "--damage", "7", "--output", "out.odds"}));
    ASSERT_TRUE(r.options.has_value()) << r.error;
    const oddsgen::Options& o = *r.options;
    EXPECT_EQ(o.day.course, 4);
    EXPECT_EQ(oddsgen::DateNumber(o.day.date), 20261107);
    EXPECT_EQ(o.day.meeting, 5);
    EXPECT_EQ(o.day.day, 1);
    EXPECT_EQ(o.day.seed, 7u);
    EXPECT_EQ(o.day.kindFlag, oddsgen::kForecastFlag);
    EXPECT_EQ(o.damagedRecord, 7);
    EXPECT_EQ(o.output, "out.odds");
    // Without either kind flag the options stand for advance odds.
    EXPECT_EQ(oddsgen::ParseArgs(With({"-o", "x"})).options->day.kindFlag, oddsgen::kAdvanceFlag);
    // A long option also takes its value after an equals sign; the cases above give it as the next
    // argument.
    EXPECT_EQ(oddsgen::ParseArgs(With({"--output=y.odds"})).options->output, "y.odds");
    // Version and help must be recognised even though required options are missing.
    EXPECT_TRUE(oddsgen::ParseArgs({"--version"}).version);
    EXPECT_TRUE(oddsgen::ParseArgs({"--course", "4", "--help"}).help);
}

TEST(SeriesTest, FileNamesTakeTheTimeAndTheArgumentsAreChecked) {
    // The time is padded to four digits: 905 becomes 0905, which also keeps the file names in time
    // order.
    EXPECT_EQ(oddsgen::SnapshotFileName("out/nakayama-{time}.odds", 905), "out/nakayama-0905.odds");
    const auto parsed = oddsgen::ParseArgs(
        With({"--snapshots", "4", "--every", "5", "--from", "0930", "-o", "x-{time}.odds"}));
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parsed.options->series.snapshots, 4);
    EXPECT_EQ(parsed.options->series.every, 5);
    // A leading zero does not make the number octal: "0930" is 930.
    EXPECT_EQ(parsed.options->series.from, 930);
    // Refused in turn: a series whose output name has no place for the time, a series of one
    // snapshot, a series of forecasts, a start at 24:00, a series of 89 * 20 = 1780 minutes,
    // longer than a day, and a series combined with damage.
    for (const auto& args :
         {With({"--snapshots", "4", "-o", "x.odds"}), With({"--snapshots", "1", "-o", "{time}"}),
          With({"--snapshots", "4", "--forecast", "-o", "{time}"}),
          With({"--snapshots", "4", "--from", "2400", "-o", "{time}"}),
          With({"--snapshots", "90", "--every", "20", "-o", "{time}"}),
          With({"--snapshots", "4", "--damage", "2", "-o", "{time}"})})
        EXPECT_FALSE(oddsgen::ParseArgs(args).options.has_value()) << args.back();
}

// A forecast is of the day's races as they will be run: with one seed the
// forecast and the day's snapshots have the same fields, horse for horse.
TEST(GeneratedDayTest, AForecastHasTheFieldsOfTheDay) {
    for (const DayOptions& day :
         {Day(4, {2026, 11, 8}, 5, 2, 1108, '1'), Day(5, {2026, 11, 14}, 5, 3, 9, '1'),
          Day(0, {2027, 1, 5}, 1, 1, 77, '1')}) {
        SCOPED_TRACE("course " + std::to_string(day.course) + " seed " + std::to_string(day.seed));
        DayOptions forecastDay = day;
        // The kind is the single difference between the two sets of options, so any change in
        // entries or markers comes from it.
        forecastDay.kindFlag = oddsgen::kForecastFlag;
        const auto advance = Split(oddsgen::WriteDay(oddsgen::PlanDay(day)));
        const auto forecast = Split(oddsgen::WriteDay(oddsgen::PlanDay(forecastDay)));
        ASSERT_EQ(advance.size(), forecast.size());
        // Gathered over the whole day: one win field that differs is enough, as single horses may
        // well show the same odds in both.
        bool oddsDiffer = false;
        for (std::size_t r = 0; r < advance.size(); ++r) {
            SCOPED_TRACE("race " + std::to_string(r + 1));
            EXPECT_EQ(Num(forecast[r], f::kEntries, 2), Num(advance[r], f::kEntries, 2));
            EXPECT_EQ(Num(forecast[r], f::kScratched, 2), Num(advance[r], f::kScratched, 2));
            for (int h = 1; h <= odds::kHorses; ++h) {
                const std::string a = Field(advance[r], odds::WinFieldOffset(h), 5);
                const std::string b = Field(forecast[r], odds::WinFieldOffset(h), 5);
                // Reduces a field to its marker or to the word "odds", so the values may differ
                // while absent and scratched horses must match. A capped field counts as odds,
                // because the cap depends on the chance and the two files rate the horses
                // differently.
                EXPECT_EQ(a[0] == '/' || a[0] == '-' ? a : "odds",
                          b[0] == '/' || b[0] == '-' ? b : "odds")
                    << "horse " << h;
                oddsDiffer = oddsDiffer || a != b;
            }
        }
        // Made the day before, it rates the horses its own way.
        EXPECT_TRUE(oddsDiffer);
    }
}

// Halfway through a series, snapshot N / 2 of N (0-based), the main race's
// outsider is backed sharply and another horse is scratched; before it
// nothing of the kind happens, and both hold to the end.
TEST(SeriesTest, TheMainRaceTurnsHalfwayThrough) {
    // The turn is the snapshot count halved and rounded down, so 3 gives 1 and 7 gives 3. Two is
    // the shortest series, and its turn is already the last snapshot.
    const struct {
        int snapshots, turn;
    } cases[] = {{2, 1}, {3, 1}, {4, 2}, {6, 3}, {7, 3}, {96, 48}};
    const DayOptions day = Day(5, {2026, 11, 14}, 5, 3, 1114, '1');
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.snapshots) + " snapshots");
        oddsgen::SeriesOptions series;
        series.snapshots = c.snapshots;
        // The longest case ends 95 * 5 = 475 minutes after 08:00, at 15:55, so all the series stay
        // within the day.
        series.every = 5;
        series.from = 800;
        const auto snapshots = oddsgen::PlanSeries(day, series);
        ASSERT_EQ(int(snapshots.size()), c.snapshots);
        std::vector<int> scratched;
        for (const auto& snapshot : snapshots) {
            const odds::RaceRecord rec = Split(oddsgen::WriteDay(snapshot))[10];  // race 11
            scratched.push_back(Num(rec, f::kScratched, 2));
        }
        const odds::RaceRecord first = Split(oddsgen::WriteDay(snapshots[0]))[10];
        for (int k = 1; k < c.snapshots; ++k) {
            const odds::RaceRecord a = Split(oddsgen::WriteDay(snapshots[std::size_t(k - 1)]))[10];
            const odds::RaceRecord b = Split(oddsgen::WriteDay(snapshots[std::size_t(k)]))[10];
            // The fall of the snapshot: the smallest ratio of a horse's new
            // win odds to its odds before.
            double least = 1e9;
            for (int h = 1; h <= odds::kHorses; ++h) {
                const std::string x = Field(a, odds::WinFieldOffset(h), 5);
                const std::string y = Field(b, odds::WinFieldOffset(h), 5);
                // The horse scratched at the turn has no ratio there and drops out. If no horse
                // had odds in both snapshots, least would keep its large start value and count as
                // no fall.
                if (IsMarker(x) || IsMarker(y)) continue;
                least = std::min(least, std::stod(y) / std::stod(x));
            }
            const bool sharp = least <= 0.8;
            // Demands a sharp fall at the turn and rejects one at any other snapshot.
            EXPECT_EQ(sharp, k == c.turn) << "snapshot " << k << ": odds down to " << least;
        }
        // The count must rise by exactly one at the turn and stay there. It is measured from the
        // first snapshot, since the race may start with scratched horses of its own.
        for (int k = 0; k < c.snapshots; ++k)
            EXPECT_EQ(scratched[std::size_t(k)],
                      Num(first, f::kScratched, 2) + (k >= c.turn ? 1 : 0))
                << "snapshot " << k;
    }
}

// A series keeps to one day: the last snapshot is announced by 23:59, or the
// arguments are refused.
TEST(SeriesTest, ASeriesEndsBeforeMidnight) {
    // Each pair sits on both sides of the limit. Two snapshots an hour apart from 22:59 end at
    // 23:59, from 23:00 at 24:00. For 96 snapshots the span is 95 * 15 = 1425 minutes, which ends
    // at 23:45 from midnight and at 24:00 from 00:15.
    const struct {
        const char *snapshots, *every, *from;
        bool accepted;
        int last;  // HHMM of the last snapshot when accepted
    } cases[] = {
        {"2", "60", "2259", true, 2359},  {"2", "60", "2300", false, 0},
        {"2", "1", "2358", true, 2359},   {"2", "1", "2359", false, 0},
        {"96", "15", "0000", true, 2345}, {"96", "15", "0015", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.snapshots) + " every " + c.every + " from " + c.from);
        const oddsgen::ParseResult r = oddsgen::ParseArgs(With(
            {"--snapshots", c.snapshots, "--every", c.every, "--from", c.from, "-o", "{time}"}));
        ASSERT_EQ(r.options.has_value(), c.accepted) << r.error;
        if (!c.accepted) {
            // The exact message shows that the case was refused for running past midnight and not
            // for some other argument. The continue is needed because a refusal leaves no options
            // to plan from.
            EXPECT_EQ(r.error, "--snapshots: the snapshots run past midnight");
            continue;
        }
        const auto snapshots = oddsgen::PlanSeries(r.options->day, r.options->series);
        const int last = Num(Split(oddsgen::WriteDay(snapshots.back()))[0], f::kAnnounced, 4);
        EXPECT_EQ(last, c.last);
    }
}

// The help names each course code with its course, so that no one has to
// guess which code is 東京.
TEST(ParseArgsTest, TheHelpNamesTheCourses) {
    const std::string help = oddsgen::Usage("quillora-oddsgen");
    // The position in the list is the course code, so the order must not change.
    const char* const courses[] = {"京都", "阪神", "中京", "小倉", "東京",
                                   "中山", "福島", "新潟", "札幌", "函館"};
    // Looks for the code, one blank and the name together, as in "4 東京", so a name listed beside
    // the wrong code fails.
    for (int c = 0; c < 10; ++c)
        EXPECT_NE(help.find(std::to_string(c) + " " + courses[c]), std::string::npos)
            << c << " " << courses[c] << " in\n"
            << help;
}

}  // namespace

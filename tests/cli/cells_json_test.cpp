// show --format json against the cell rules, for records of edge cases.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"

namespace {

using testsupport::RecordBuilder;

// Selects both the builder call that plants the field and the JSON array searched for it.
enum class Table { Win, Bracket, Quinella };

// One raw field and what the tool must report for it. Text and value are separate expectations
// because the text may be rounded while the value is not: bracket "12345" shows " 1235" but keeps
// 1234.5.
struct CellCase {
    const char* name;
    Table table;
    const char* field;  // 5 or 6 characters
    const char* text;
    std::optional<double> value;  // nullopt: a marker, null in JSON
    const char* colour;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

// Digits count tenths, so "00101" is 10.1. The colour cases sit on or beside a limit: 10.0 is
// black, 10.1 already blue. A minus in the first position makes a marker, so "-1234" has no value,
// while " -999" with a blank before the sign is the number -99.9. Quinella "999999" rounds to
// 100000, of which the text keeps the first five characters.
const CellCase kCases[] = {
    {"WinTenIsBlack", Table::Win, "00100", " 10.0", 10.0, "black"},
    {"WinJustOverTenIsBlue", Table::Win, "00101", " 10.1", 10.1, "blue"},
    {"WinFiftyIsGreen", Table::Win, "00500", " 50.0", 50.0, "green"},
    {"WinHundredIsMaroon", Table::Win, "01000", "100.0", 100.0, "maroon"},
    {"WinThousandKeepsSixCharacters", Table::Win, "12345", "1234.5", 1234.5, "red"},
    {"WinCap", Table::Win, "*0000", " 49.9", std::nullopt, "red"},
    {"WinScratched", Table::Win, "-----", " --- ", std::nullopt, "black"},
    {"WinVoid", Table::Win, "/////", " *** ", std::nullopt, "black"},
    {"WinBlanks", Table::Win, "     ", "  0.0", 0.0, "black"},
    {"WinNegative", Table::Win, "  -12", " -1.2", -1.2, "black"},
    {"WinLargeNegative", Table::Win, "-1234", " --- ", std::nullopt, "black"},
    {"WinBlankThenLargeNegative", Table::Win, " -999", "-99.9", -99.9, "black"},
    {"BracketThousandIsWhole", Table::Bracket, "10000", " 1000", 1000.0, "red"},
    {"BracketHalfRoundsUp", Table::Bracket, "12345", " 1235", 1234.5, "red"},
    {"BracketTopIsCutToFive", Table::Bracket, "99995", "10000", 9999.5, "red"},
    {"BracketCap", Table::Bracket, "*    ", " 99.9", std::nullopt, "red"},
    {"QuinellaHalfRoundsUp", Table::Quinella, "020005", " 2001", 2000.5, "red"},
    {"QuinellaTop", Table::Quinella, "999999", "10000", 99999.9, "red"},
    {"QuinellaCap", Table::Quinella, "******", "999.9", std::nullopt, "red"},
    {"QuinellaVoid", Table::Quinella, "//////", " *** ", std::nullopt, "black"},
    {"QuinellaBelowThousand", Table::Quinella, "009999", "999.9", 999.9, "maroon"},
};

// Holds no state; it only ties the cases to the test, and each case runs as a test of its own.
class CellsJson : public ::testing::TestWithParam<CellCase> {};

// Each case sits in a field of its own: horse 7, bracket pair (3, 5) and
// quinella pair (9, 10), so that a wrong offset also shows.
TEST_P(CellsJson, CellMatchesTheRules) {
    const CellCase& c = GetParam();
    RecordBuilder rec;
    // By the offset formulas of the record, horse 7 lies at 29 + 5 * 6 = 59, bracket pair (3, 5)
    // has index 17 and lies at 119 + 5 * 17 = 204, and quinella pair (9, 10) has index 108 and
    // lies at 299 + 6 * 108 = 947.
    switch (c.table) {
        case Table::Win:
            rec.win(7, c.field);
            break;
        case Table::Bracket:
            rec.bracket(3, 5, c.field);
            break;
        case Table::Quinella:
            rec.quinella(9, 10, c.field);
            break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("case.odds");
    ASSERT_TRUE(testsupport::WriteFile(path.toStdString(), rec.bytes()));

    const clitest::ToolRun run = clitest::RunTool({"show", "--format", "json", path});
    // The tool's error output goes into the failure message, since the parsing below would say
    // nothing of the cause.
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray races = doc.object().value("races").toArray();
    ASSERT_EQ(races.size(), 1);
    const QJsonObject race = races.at(0).toObject();

    // Stays empty unless the wanted cell is found, which the check after the search relies on.
    QJsonObject cell;
    int cellsSeen = 0;
    if (c.table == Table::Win) {
        const QJsonArray win = race.value("win").toArray();
        cellsSeen = int(win.size());
        // A win cell must carry an explicit null as its second member. A missing key reads as
        // undefined, not null, so such a cell would not be picked.
        for (const QJsonValue& v : win)
            if (v.toObject().value("first").toInt() == 7 && v.toObject().value("second").isNull())
                cell = v.toObject();
    } else {
        const char* key = c.table == Table::Bracket ? "bracket_quinella" : "quinella";
        // These numbers repeat the pairs planted in the switch above; change both together.
        const int a = c.table == Table::Bracket ? 3 : 9;
        const int b = c.table == Table::Bracket ? 5 : 10;
        const QJsonArray cells = race.value(key).toArray();
        cellsSeen = int(cells.size());
        for (const QJsonValue& v : cells) {
            const QJsonObject o = v.toObject();
            if (o.value("first").toInt() == a && o.value("second").toInt() == b) cell = o;
        }
    }
    // The whole table must be listed, not just the planted cell: 18 horses, 8 * 9 / 2 = 36 bracket
    // pairs, which include a bracket with itself, and 18 * 17 / 2 = 153 quinella pairs, which do
    // not.
    EXPECT_EQ(cellsSeen, c.table == Table::Win ? 18 : c.table == Table::Bracket ? 36 : 153);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(cell.value("text").toString().toStdString(), c.text);
    if (c.value) {
        ASSERT_TRUE(cell.value("value").isDouble());
        EXPECT_DOUBLE_EQ(cell.value("value").toDouble(), *c.value);
    } else {
        // Fails for an absent key too, so the tool has to write the null out.
        EXPECT_TRUE(cell.value("value").isNull());
    }
    EXPECT_EQ(cell.value("colour").toString().toStdString(), c.colour);
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, CellsJson, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The race's fields as data: numbers, ISO dates, null with the raw field
// where a field is no date or time.
struct FieldsCase {
    const char* name;
    // Changes a fresh builder before its bytes are written; a lambda with an empty body tests the
    // builder's defaults. Being a plain function pointer, it takes only lambdas without captures.
    void (*build)(RecordBuilder&);
    const char* key;
    // Compared with its JSON type, so the string "2599" does not match the number 2599.
    QJsonValue expected;
};

void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.name; }

// Invalid dates and times come in pairs of cases: 2026 is no leap year, so 29 February gives a
// null date, while date_raw keeps "20260229". The cases that expect a course code of 4 or a record
// number of 1 change nothing in the builder.
const FieldsCase kFields[] = {
    {"CourseCodeAndName", [](RecordBuilder&) {}, "course",
     QJsonObject{{"code", 4}, {"name", QString::fromUtf8("東京")}}},
    {"CourseWithoutName", [](RecordBuilder& r) { r.course(12); }, "course",
     QJsonObject{{"code", 12}, {"name", QJsonValue::Null}}},
    {"Meeting", [](RecordBuilder& r) { r.meeting(5); }, "meeting", 5},
    {"RaceNumber", [](RecordBuilder& r) { r.race(11); }, "race", 11},
    {"Date", [](RecordBuilder& r) { r.date(2026, 11, 7); }, "date", "2026-11-07"},
    {"NoDayOfTheCalendar", [](RecordBuilder& r) { r.date(2026, 2, 29); }, "date", QJsonValue::Null},
    {"RawDateKept", [](RecordBuilder& r) { r.date(2026, 2, 29); }, "date_raw", "20260229"},
    {"BlankDate", [](RecordBuilder& r) { r.raw(odds::field::kYear, "        "); }, "date_raw",
     "        "},
    {"AdvanceOdds", [](RecordBuilder& r) { r.kind('1'); }, "odds_kind", "advance"},
    {"ForecastOdds", [](RecordBuilder& r) { r.kind('0'); }, "odds_kind", "forecast"},
    {"ForecastText", [](RecordBuilder& r) { r.kind('0'); }, "odds_kind_text",
     QString::fromUtf8("予想ｵｯｽﾞ")},
    {"Announced", [](RecordBuilder& r) { r.time(922); }, "announced", "09:22"},
    {"ForecastHasNoTime", [](RecordBuilder& r) { r.kind('0').time(1405); }, "announced",
     QJsonValue::Null},
    {"NoTimeOfTheClock", [](RecordBuilder& r) { r.time(2599); }, "announced", QJsonValue::Null},
    {"RawTimeKept", [](RecordBuilder& r) { r.time(2599); }, "announced_raw", "2599"},
    {"Entered", [](RecordBuilder& r) { r.entries(8); }, "entered", 8},
    {"Scratched", [](RecordBuilder& r) { r.scratched(16); }, "scratched", 16},
    {"Created", [](RecordBuilder& r) { r.created(20261106); }, "created", "2026-11-06"},
    {"CreatedBlank", [](RecordBuilder& r) { r.raw(odds::field::kCreated, "        "); }, "created",
     QJsonValue::Null},
    {"RawCreatedShowsOtherBytesAsQuestionMarks",
     [](RecordBuilder& r) {
         // The literal is split because a hex escape takes every hex digit after it: unsplit,
         // "\xff07" would be a single escape. The pieces join to the field's 8 bytes, and each of
         // the two odd bytes is expected as one question mark.
         r.raw(odds::field::kCreated,
               "2026\x01\xff"
               "07");
     },
     "created_raw", "2026??07"},
    {"Label", [](RecordBuilder& r) { r.course(0).meeting(3).day(8).race(1).date(1998, 5, 31); },
     "label", QString::fromUtf8("京都 3回8日  1ﾚｰｽ (1998/ 5/31)")},
    {"Record", [](RecordBuilder&) {}, "record", 1},
    {"NoMember", [](RecordBuilder&) {}, "member", QJsonValue::Null},
};

class RaceFieldsJson : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(RaceFieldsJson, FieldIsData) {
    const FieldsCase& c = GetParam();
    RecordBuilder rec;
    c.build(rec);
    QTemporaryDir dir;
    const QString path = dir.filePath("one.odds");
    ASSERT_TRUE(testsupport::WriteFile(path.toStdString(), rec.bytes()));
    const clitest::ToolRun run = clitest::RunTool({"list", "--format", "jsonl", path});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(run.out.endsWith('\n'));
    // Together with the check above, this proves that one record gives exactly one line, ended by
    // its newline.
    ASSERT_EQ(run.out.count('\n'), 1);
    QJsonParseError error{};
    const QJsonObject race = QJsonDocument::fromJson(run.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Tells a key left out from one written as null, and names it in the failure.
    ASSERT_TRUE(race.contains(c.key)) << c.key;
    EXPECT_EQ(race.value(c.key), c.expected)
        << QJsonDocument(QJsonObject{{c.key, race.value(c.key)}}).toJson().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, RaceFieldsJson, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys stand in the order the manual page gives, not sorted.
TEST(RaceFieldsJson, KeysInTheDocumentedOrder) {
    RecordBuilder rec;
    // Marks horse 3 as scratched for the exact cell looked for at the end.
    rec.win(3, "-----");
    QTemporaryDir dir;
    const QString path = dir.filePath("one.odds");
    ASSERT_TRUE(testsupport::WriteFile(path.toStdString(), rec.bytes()));
    const clitest::ToolRun run =
        clitest::RunTool({"show", "--format", "json", "--compact", "--kind", "win", path});
    ASSERT_EQ(run.code, 0);
    // The order is checked on the raw text because QJsonObject sorts its keys, so a parsed
    // document would no longer show how they were written.
    const std::string out = run.out.toStdString();
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "compact JSON is one line";
    const char* keys[] = {"index",       "course",        "meeting", "day",       "race",
                          "date",        "date_raw",      "label",   "odds_kind", "odds_kind_text",
                          "announced",   "announced_raw", "entered", "scratched", "created",
                          "created_raw", "file",          "member",  "record",    "win"};
    std::size_t at = 0;
    for (const char* key : keys) {
        // Each search starts at the key found before, so a key that stands too early is not found.
        // The quotes and the colon keep "date" from matching "date_raw".
        const std::size_t found = out.find(std::string("\"") + key + "\":", at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        at = found;
    }
    // Matching the cell as one string also fixes the order of its own keys and the absence of
    // spaces.
    EXPECT_NE(
        out.find(
            R"({"first":3,"second":null,"value":null,"text":" --- ","colour":"black","marker":"scratched"})"),
        std::string::npos)
        << out;
}

}  // namespace

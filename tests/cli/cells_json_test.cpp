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

enum class Table { Win, Bracket, Quinella };

struct CellCase {
    const char* name;
    Table table;
    const char* field;  // 5 or 6 characters
    const char* text;
    std::optional<double> value;  // nullopt: a marker, null in JSON
    const char* colour;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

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

class CellsJson : public ::testing::TestWithParam<CellCase> {};

// Each case sits in a field of its own: horse 7, bracket pair (3, 5) and
// quinella pair (9, 10), so that a wrong offset also shows.
TEST_P(CellsJson, CellMatchesTheRules) {
    const CellCase& c = GetParam();
    RecordBuilder rec;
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
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray races = doc.object().value("races").toArray();
    ASSERT_EQ(races.size(), 1);
    const QJsonObject race = races.at(0).toObject();

    QJsonObject cell;
    int cellsSeen = 0;
    if (c.table == Table::Win) {
        const QJsonArray win = race.value("win").toArray();
        cellsSeen = int(win.size());
        for (const QJsonValue& v : win)
            if (v.toObject().value("horse").toInt() == 7) cell = v.toObject();
    } else {
        const char* key = c.table == Table::Bracket ? "bracket_quinella" : "quinella";
        const int a = c.table == Table::Bracket ? 3 : 9;
        const int b = c.table == Table::Bracket ? 5 : 10;
        const QJsonArray cells = race.value(key).toArray();
        cellsSeen = int(cells.size());
        for (const QJsonValue& v : cells) {
            const QJsonArray pair = v.toObject().value("pair").toArray();
            if (pair.at(0).toInt() == a && pair.at(1).toInt() == b) cell = v.toObject();
        }
    }
    EXPECT_EQ(cellsSeen, c.table == Table::Win ? 18 : c.table == Table::Bracket ? 36 : 153);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(cell.value("text").toString().toStdString(), c.text);
    if (c.value) {
        ASSERT_TRUE(cell.value("value").isDouble());
        EXPECT_DOUBLE_EQ(cell.value("value").toDouble(), *c.value);
    } else {
        EXPECT_TRUE(cell.value("value").isNull());
    }
    EXPECT_EQ(cell.value("colour").toString().toStdString(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, CellsJson, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShowJson, SummaryTextsAreTheViewersInUtf8) {
    RecordBuilder rec;
    rec.course(4).meeting(5).day(2).race(1).date(2026, 11, 7).kind('1').time(922);
    rec.entries(18).scratched(0).created(20261107);
    QTemporaryDir dir;
    const QString path = dir.filePath("one.odds");
    ASSERT_TRUE(testsupport::WriteFile(path.toStdString(), rec.bytes()));
    const clitest::ToolRun run = clitest::RunTool({"show", "--format", "json", path});
    ASSERT_EQ(run.code, 0);
    const QJsonObject race =
        QJsonDocument::fromJson(run.out).object().value("races").toArray().at(0).toObject();
    EXPECT_EQ(race.value("index").toInt(-1), 0);
    EXPECT_EQ(race.value("label").toString(), QString::fromUtf8("東京 5回2日  1ﾚｰｽ (2026/11/ 7)"));
    EXPECT_EQ(race.value("odds_kind").toString(), QString::fromUtf8("前売りｵｯｽﾞ"));
    EXPECT_EQ(race.value("odds_time").toString(), QString::fromUtf8(" 9:22"));
    EXPECT_EQ(race.value("entered").toString(), QString::fromUtf8("18頭"));
    EXPECT_EQ(race.value("scratched").toString(), QString::fromUtf8(" 0頭"));
    EXPECT_EQ(race.value("created").toString(), QString::fromUtf8("2026/11/ 7"));
}

}  // namespace

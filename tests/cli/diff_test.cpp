// diff of two snapshots made by the generator, with movements put in by hand.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>

#include "tests/cli/tool_runner.h"
#include "tests/support/record_builder.h"
#include "tools/oddsgen/oddsgen.h"

namespace {

// Both snapshots come from separate calls with the same options and seed. The check that untouched
// races changed by exactly 0 % rests on the two calls giving equal records.
std::vector<odds::RaceRecord> Day(int races) {
    oddsgen::DayOptions o;
    o.course = 4;
    o.date = {2026, 11, 7};
    o.meeting = 5;
    o.day = 1;
    o.seed = 77;
    o.races = races;
    std::vector<odds::RaceRecord> out;
    for (const oddsgen::Race& r : oddsgen::PlanDay(o)) out.push_back(oddsgen::BuildRecord(r));
    return out;
}

// Copies just the characters of the text, without its closing zero and without checking the
// field's width. The text must fill the field, five characters for win and six for quinella: a
// shorter one leaves old digits behind it, a longer one runs into the next bytes.
void SetField(odds::RaceRecord& rec, std::size_t offset, const char* text) {
    std::memcpy(rec.bytes + offset, text, std::strlen(text));
}

// Joins the records back to back with nothing between them. The explicit length keeps zero bytes
// inside a record from ending the string.
std::string Bytes(const std::vector<odds::RaceRecord>& recs) {
    std::string s;
    for (const auto& r : recs) s.append(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
    return s;
}

// The row of horse FIRST, or of pair (FIRST, SECOND).
QJsonObject Find(const QJsonArray& rows, int first, int second = 0) {
    // A second of 0 stands for a single horse, whose row must hold an explicit null there. A row
    // without the key reads as undefined, which is not equal to null.
    const QJsonValue other = second ? QJsonValue(second) : QJsonValue(QJsonValue::Null);
    for (const QJsonValue& v : rows)
        if (v.toObject().value("first") == first && v.toObject().value("second") == other)
            return v.toObject();
    // Reading "fell" from this empty object gives false, so a false "fell" alone doesn't prove
    // that the row was found; the change_pct checks beside it do.
    return {};
}

TEST(Diff, KnownMovementsAreMeasuredAndMarked) {
    std::vector<odds::RaceRecord> before = Day(4);
    std::vector<odds::RaceRecord> after = Day(4);
    // Race 2: horse 1 falls from 10.0 to 8.0 (-20 %, on the threshold),
    // horse 2 from 10.0 to 8.1 (-19 %), horse 3 rises from 10.0 to 15.0,
    // horse 4 is scratched, pair (1, 2) of the quinella falls by half.
    for (int h = 1; h <= 4; ++h) SetField(before[1], odds::WinFieldOffset(h), "00100");
    // Fields hold tenths: 00100 to 00080 is (80 - 100) / 100 = -20 %.
    SetField(after[1], odds::WinFieldOffset(1), "00080");
    SetField(after[1], odds::WinFieldOffset(2), "00081");
    SetField(after[1], odds::WinFieldOffset(3), "00150");
    // The blanks after the dash overwrite all the digits of the earlier odds.
    SetField(after[1], odds::WinFieldOffset(4), "-    ");
    SetField(before[1], odds::QuinellaFieldOffset(1, 2), "001000");
    SetField(after[1], odds::QuinellaFieldOffset(1, 2), "000500");
    // Race 4 only in the old file, a race 9 only in the new one.
    after[3].bytes[odds::field::kRaceNo] = '0';
    // Both records stay at index 3 of their files, so the tool has to pair races by what they hold
    // and not by position.
    after[3].bytes[odds::field::kRaceNo + 1] = '9';

    QTemporaryDir dir;
    const QString oldPath = dir.filePath("old.odds");
    const QString newPath = dir.filePath("new.odds");
    ASSERT_TRUE(testsupport::WriteFile(oldPath.toStdString(), Bytes(before)));
    ASSERT_TRUE(testsupport::WriteFile(newPath.toStdString(), Bytes(after)));

    const clitest::ToolRun run = clitest::RunTool({"diff", "--format", "json", oldPath, newPath});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(doc.value("threshold_pct").toDouble(), 20.0);
    const QJsonArray races = doc.value("races").toArray();
    // Races 1, 2 and 3 are in both files.
    ASSERT_EQ(races.size(), 3);

    QJsonObject race2;
    // The blank before the digit keeps a number such as 12 from matching.
    for (const QJsonValue& v : races)
        if (v.toObject().value("label").toString().contains(QString::fromUtf8(" 2ﾚｰｽ")))
            race2 = v.toObject();
    ASSERT_FALSE(race2.isEmpty());
    const QJsonArray win = race2.value("win").toArray();
    ASSERT_EQ(win.size(), 18);
    const QJsonObject h1 = Find(win, 1), h2 = Find(win, 2), h3 = Find(win, 3), h4 = Find(win, 4);
    EXPECT_DOUBLE_EQ(h1.value("change_pct").toDouble(), -20.0);
    EXPECT_TRUE(h1.value("fell").toBool());
    EXPECT_DOUBLE_EQ(h2.value("change_pct").toDouble(), -19.0);
    EXPECT_FALSE(h2.value("fell").toBool());
    EXPECT_DOUBLE_EQ(h3.value("change_pct").toDouble(), 50.0);
    // The rise is larger than the threshold, but only shortening odds count as a fall.
    EXPECT_FALSE(h3.value("fell").toBool());
    // isNull is false for a missing key, so this also requires the key to be written.
    EXPECT_TRUE(h4.value("change_pct").isNull());
    EXPECT_FALSE(h4.value("fell").toBool());
    EXPECT_EQ(h4.value("state_change").toString(), QString("scratched"));
    EXPECT_TRUE(h4.value("new_value").isNull());
    EXPECT_EQ(h4.value("new_text").toString(), QString(" --- "));
    EXPECT_EQ(h4.value("new_marker").toString(), QString("scratched"));
    EXPECT_TRUE(h4.value("old_marker").isNull());
    EXPECT_DOUBLE_EQ(h1.value("old_value").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(h1.value("new_value").toDouble(), 8.0);
    const QJsonObject q12 = Find(race2.value("quinella").toArray(), 1, 2);
    EXPECT_DOUBLE_EQ(q12.value("change_pct").toDouble(), -50.0);
    EXPECT_TRUE(q12.value("fell").toBool());

    // Races that did not change: a cell with odds changed by exactly 0 %, one
    // without (a marker) has no change at all, and nothing fell.
    int measured = 0;
    for (const QJsonValue& v : races) {
        // Skips the edited race by comparing whole objects, which leaves races 1 and 3.
        if (v.toObject() == race2) continue;
        for (const char* table : {"win", "bracket_quinella", "quinella"})
            for (const QJsonValue& row : v.toObject().value(table).toArray()) {
                const QJsonObject r = row.toObject();
                const QJsonValue change = r.value("change_pct");
                if (r.value("old_value").isNull() || r.value("old_value").toDouble() <= 0) {
                    EXPECT_TRUE(change.isNull())
                        << table << " " << r.value("old").toString().toStdString();
                } else {
                    ASSERT_TRUE(change.isDouble()) << table;
                    EXPECT_EQ(change.toDouble(), 0.0);
                    ++measured;
                }
                // Compared as a JSON value because toBool would also give false for a missing key.
                EXPECT_EQ(r.value("fell"), QJsonValue(false));
                EXPECT_TRUE(r.value("state_change").isNull());
            }
    }
    // Fails if every row took the marker branch and no change was really compared.
    EXPECT_GT(measured, 0);

    const QJsonArray onlyOld = doc.value("only_in_old").toArray();
    const QJsonArray onlyNew = doc.value("only_in_new").toArray();
    ASSERT_EQ(onlyOld.size(), 1);
    ASSERT_EQ(onlyNew.size(), 1);
    EXPECT_TRUE(
        onlyOld.at(0).toObject().value("label").toString().contains(QString::fromUtf8(" 4ﾚｰｽ")));
    EXPECT_TRUE(
        onlyNew.at(0).toObject().value("label").toString().contains(QString::fromUtf8(" 9ﾚｰｽ")));

    // A lower threshold marks the smaller fall too.
    const clitest::ToolRun low =
        clitest::RunTool({"diff", "--format", "json", "--threshold", "15", oldPath, newPath});
    const QJsonArray lowRaces = QJsonDocument::fromJson(low.out).object().value("races").toArray();
    // Stays false if the run gives no readable JSON or race 2 is absent, so the last check covers
    // those cases too.
    bool h2Fell = false;
    for (const QJsonValue& v : lowRaces)
        if (v.toObject().value("label").toString().contains(QString::fromUtf8(" 2ﾚｰｽ")))
            h2Fell = Find(v.toObject().value("win").toArray(), 2).value("fell").toBool();
    EXPECT_TRUE(h2Fell);
}

}  // namespace

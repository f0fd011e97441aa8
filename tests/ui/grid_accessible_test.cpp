// The grid and the bet-kind buttons as assistive technology reads them,
// through Qt's accessibility interfaces of the real main window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "odds/cell.h"
#include "res/resource.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

using testdrive::Control;
using testdrive::Widget;

namespace {

// The grid's accessible name is the win title, " / " and the title of the bet kind shown.
// Comparison is exact, code unit by code unit, so the halfwidth katakana here must stay halfwidth.
const QString kWin = QString::fromUtf8("単勝ｵｯｽﾞ");
const QString kBracket = QString::fromUtf8("枠連ｵｯｽﾞ");
const QString kQuinella = QString::fromUtf8("馬連ｵｯｽﾞ");

// Distinct values, so that a cell read from the wrong place shows.
std::string WinField(int h) { return QString::asprintf("%05d", 100 + h).toStdString(); }
// With both numbers from 1 to 8, ten times the first plus the second is different for each pair: 3
// and 5 give 1035, written "01035".
std::string BracketField(int a, int b) {
    return QString::asprintf("%05d", 1000 + 10 * a + b).toStdString();
}
// The factor is 20 because the second number runs to 18. With 10, the pairs 1-13 and 2-3 would
// both give 2023; with 20 they give 2033 and 2043. The field is six digits wide, one more than the
// win and bracket fields.
std::string QuinellaField(int i, int j) {
    return QString::asprintf("%06d", 2000 + 20 * i + j).toStdString();
}

// The expected text comes from the program's own decoder, so these tests check that a value stands
// in the right cell, not how it is formatted. The field must have the width of the table it is
// decoded for. Padding is trimmed off before comparing.
QString Shown(const std::string& field, odds::OddsTable table) {
    const odds::OddsCell c =
        odds::DecodeOddsCell(reinterpret_cast<const unsigned char*>(field.data()), table);
    return QString::fromLatin1(c.text, c.length).trimmed();
}

class GridAccessible : public ::testing::Test {
protected:
    // A screen reader listens, as the layer notes the drawn texts only then.
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        QAccessible::setActive(true);
        QApplication::processEvents();
        // Qt's accessibility cache owns the interface, so the fixture keeps a plain pointer and
        // never deletes it.
        grid = QAccessible::queryAccessibleInterface(Control(dlg, IDC_ODDS_GRID));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->tableInterface(), nullptr);
    }
    // The active flag belongs to the whole process, so it is put back here, or tests run later
    // would start with a listener on.
    void TearDown() override { QAccessible::setActive(false); }

    // Fills every win, bracket and quinella field, so switching the kind needs no second drop. A
    // failed ASSERT only returns from this function, which is why the tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void DropRace() {
        testsupport::RecordBuilder b;
        for (int h = 1; h <= 18; ++h) b.win(h, WinField(h));
        // A bracket can pair with itself, so this loop includes the diagonal and gives 36 pairs. A
        // horse cannot, so the quinella loop below starts one past it and gives 153.
        for (int a = 1; a <= 8; ++a)
            for (int c = a; c <= 8; ++c) b.bracket(a, c, BracketField(a, c));
        for (int i = 1; i <= 17; ++i)
            for (int j = i + 1; j <= 18; ++j) b.quinella(i, j, QuinellaField(i, j));
        ASSERT_NO_FATAL_FAILURE(testdrive::DropNewFile(dlg, dir, "race.odds", b.bytes()));
        ASSERT_EQ(dlg.m_nRaceCount, 1);
    }

    QAccessibleTableInterface* Table() { return grid->tableInterface(); }

    // The column whose header reads label, or -1.
    int ColumnHeaded(const QString& label) {
        for (int c = 0; c < Table()->columnCount(); ++c)
            if (Table()->columnDescription(c) == label) return c;
        return -1;
    }

    // The data cell right of the row header reading label in the given
    // column; nullptr when there is none.
    QAccessibleTableCellInterface* CellOf(int column, const QString& rowLabel) {
        for (int r = 0; r < Table()->rowCount(); ++r) {
            QAccessibleInterface* cell = Table()->cellAt(r, column);
            // Header cells and empty positions are skipped first, since only data cells are asked
            // for their row header.
            if (!cell || cell->role() != QAccessible::Cell) continue;
            const auto heads = cell->tableCellInterface()->rowHeaderCells();
            if (heads.size() == 1 && heads[0]->text(QAccessible::Name) == rowLabel)
                return cell->tableCellInterface();
        }
        return nullptr;
    }

    // The table cell interface does not derive from QAccessibleInterface, so the name is reached
    // by a cast across to the other base of the same object. A null cell gives an empty string,
    // which lets a caller treat a missing cell and a blank one alike.
    static QString Text(QAccessibleTableCellInterface* c) {
        return c ? dynamic_cast<QAccessibleInterface*>(c)->text(QAccessible::Name) : QString();
    }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
    QAccessibleInterface* grid = nullptr;
};

TEST_F(GridAccessible, BeforeAnyDropTheTableIsEmptyAndUnnamed) {
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(grid->childCount(), 0);
    EXPECT_EQ(grid->text(QAccessible::Name), QString());
}

TEST_F(GridAccessible, WinColumnCellsCarryTheHorseNumberAsRowHeader) {
    ASSERT_NO_FATAL_FAILURE(DropRace());
    EXPECT_EQ(grid->text(QAccessible::Name), kWin + " / " + kBracket);
    // The win column is the first column of data: left of every triangle.
    int winColumn = -1;
    // The win column has no column header to search by, so it is found as the leftmost column with
    // a cell in row "1". The scan must go left to right, because the bracket triangle has a cell
    // in that row too.
    for (int c = 0; c < Table()->columnCount() && winColumn < 0; ++c)
        if (CellOf(c, "1")) winColumn = c;
    ASSERT_GE(winColumn, 0);
    for (int h = 1; h <= 18; ++h) {
        QAccessibleTableCellInterface* cell = CellOf(winColumn, QString::number(h));
        ASSERT_NE(cell, nullptr) << "horse " << h;
        EXPECT_EQ(Text(cell), Shown(WinField(h), odds::OddsTable::Win)) << "horse " << h;
        EXPECT_EQ(cell->rowHeaderCells()[0]->role(), QAccessible::RowHeader);
        EXPECT_TRUE(cell->columnHeaderCells().isEmpty());
    }
}

// A screen reader that starts listening after the drop still reads the grid:
// the program draws it again for it.
TEST_F(GridAccessible, AScreenReaderStartingLaterReadsWhatIsShown) {
    // Listening is turned off before the drop so that the race is first drawn with nobody reading
    // it. Events are then processed to let the new drawing happen before the grid is read.
    QAccessible::setActive(false);
    ASSERT_NO_FATAL_FAILURE(DropRace());
    QAccessible::setActive(true);
    QApplication::processEvents();
    EXPECT_EQ(grid->text(QAccessible::Name), kWin + " / " + kBracket);
    // The pair 8-8 is the last corner of the triangle, with the field "01088".
    const int column = ColumnHeaded(QStringLiteral("8"));
    ASSERT_GE(column, 0);
    QAccessibleTableCellInterface* cell = CellOf(column, QStringLiteral("8"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Text(cell), Shown(BracketField(8, 8), odds::OddsTable::BracketQuinella));
}

TEST_F(GridAccessible, BracketCellsHaveBothBracketNumbersAsHeaders) {
    ASSERT_NO_FATAL_FAILURE(DropRace());
    for (int a = 1; a <= 8; ++a) {
        const int column = ColumnHeaded(QString::number(a));
        ASSERT_GE(column, 0) << "no column headed " << a;
        for (int b = a; b <= 8; ++b) {
            QAccessibleTableCellInterface* cell = CellOf(column, QString::number(b));
            ASSERT_NE(cell, nullptr) << a << "-" << b;
            EXPECT_EQ(Text(cell), Shown(BracketField(a, b), odds::OddsTable::BracketQuinella));
            ASSERT_EQ(cell->columnHeaderCells().size(), 1);
            EXPECT_EQ(cell->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
            EXPECT_EQ(cell->columnHeaderCells()[0]->text(QAccessible::Name), QString::number(a));
        }
        // Above the diagonal nothing is drawn.
        if (a > 1) {
            // This passes whether the position has no cell or a cell without text. Column 3, for
            // example, is checked at row 2.
            EXPECT_EQ(Text(CellOf(column, QString::number(a - 1))), QString());
        }
    }
}

TEST_F(GridAccessible, SwitchingToQuinellaRenamesTheTableAndForgetsTheBracketCells) {
    ASSERT_NO_FATAL_FAILURE(DropRace());
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    EXPECT_EQ(grid->text(QAccessible::Name), kWin + " / " + kQuinella);
    for (int i = 1; i <= 17; ++i) {
        const int column = ColumnHeaded(QString::number(i));
        ASSERT_GE(column, 0) << "no column headed " << i;
        for (int j = i + 1; j <= 18; ++j)
            EXPECT_EQ(Text(CellOf(column, QString::number(j))),
                      Shown(QuinellaField(i, j), odds::OddsTable::Quinella))
                << i << "-" << j;
    }
    // Bracket values read 101.1 to 108.8; none may be left.
    const QRegularExpression bracketValue(QStringLiteral("^10[1-8]\\.[1-8]$"));
    // The scan covers the whole table, headers and win column included, as a leftover could lie
    // outside the new triangle. The pattern is anchored at both ends, so it matches only a
    // complete bracket value.
    for (int c = 0; c < Table()->columnCount(); ++c) {
        for (int r = 0; r < Table()->rowCount(); ++r) {
            QAccessibleInterface* cell = Table()->cellAt(r, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_FALSE(bracketValue.match(cell->text(QAccessible::Name)).hasMatch())
                << "a bracket value stays at " << r << "," << c;
        }
    }
}

TEST_F(GridAccessible, AfterAnEmptyDropTheWhiteGridReadsAsAnEmptyTable) {
    ASSERT_NO_FATAL_FAILURE(DropRace());
    // Shows that the table had rows to lose, so the zero below is a result of the second drop.
    ASSERT_GT(Table()->rowCount(), 0);
    const QString junk = dir.filePath("junk.odds");
    ASSERT_TRUE(testsupport::WriteFile(QFile::encodeName(junk).toStdString(), "not a record"));
    ASSERT_TRUE(testdrive::DropFiles(Widget(dlg), {junk}));
    // The grid is drawn once more on purpose: the table has to stay empty after a repaint, not
    // only right after the drop.
    dlg.Invalidate();
    Control(dlg, IDC_ODDS_GRID)->repaint();
    QApplication::processEvents();
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_EQ(grid->text(QAccessible::Name), QString());
}

TEST_F(GridAccessible, BetKindButtonsAreCheckedRadioButtonsLabelledByTheirGroup) {
    QAccessibleInterface* bracket =
        QAccessible::queryAccessibleInterface(Control(dlg, IDC_BRACKET));
    QAccessibleInterface* horse = QAccessible::queryAccessibleInterface(Control(dlg, IDC_HORSE));
    ASSERT_TRUE(bracket && horse);
    EXPECT_EQ(bracket->role(), QAccessible::RadioButton);
    EXPECT_EQ(horse->role(), QAccessible::RadioButton);
    EXPECT_EQ(bracket->text(QAccessible::Name), QString::fromUtf8("枠連"));
    EXPECT_TRUE(bracket->state().checkable);
    EXPECT_TRUE(bracket->state().checked);
    EXPECT_FALSE(horse->state().checked);
    for (QAccessibleInterface* b : {bracket, horse}) {
        const auto labels = b->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), QString::fromUtf8("連勝の種類"));
    }
    // Pressing through the interface is a click: the program switches the kind.
    horse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(horse->state().checked);
    EXPECT_FALSE(bracket->state().checked);
    // The button states alone could change without the program noticing; this checks that the
    // dialog handled the click.
    EXPECT_EQ(dlg.m_nShownKind, odds::OddsTable::Quinella);
}

}  // namespace

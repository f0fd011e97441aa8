// The main window made from its template, a folder for the files the tests
// drop on it, and its grid as it shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <string>
#include <vector>

#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

namespace uitest {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        QApplication::processEvents();
    }

    QString WriteRecords(const QString& name, const std::vector<testsupport::RecordBuilder>& recs) {
        std::string bytes;
        for (const auto& r : recs) bytes += r.bytes();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testsupport::WriteFile(QFile::encodeName(path).toStdString(), bytes));
        return path;
    }

    // The grid's client area as it shows on screen.
    QImage GridClient() {
        QWidget* grid = testdrive::Control(dlg, IDC_ODDS_GRID);
        const QImage shot = grid->grab().toImage();
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        return shot.copy(QRect(QPoint(0, 0), grid->size()).marginsRemoved(in));
    }

    // The grid's client area as the screen holds it, read without painting.
    QImage GridOnScreen() {
        QApplication::processEvents();
        QWidget* grid = testdrive::Control(dlg, IDC_ODDS_GRID);
        const QMargins in = winplat::clientInset(dlg.m_stGrid);
        const QPoint at = grid->mapTo(grid->window(), QPoint(in.left(), in.top()));
        const QSize size = grid->size().shrunkBy(in);
        return grid->screen()
            ->grabWindow(grid->window()->winId(), at.x(), at.y(), size.width(), size.height())
            .toImage();
    }

    static int CountNot(const QImage& img, QColor c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) != c;
        return n;
    }

    QTemporaryDir dir;
    CQuilloraDlg dlg;
};

}  // namespace uitest

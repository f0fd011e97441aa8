// history --png: the pictures of a race's odds over the samples' morning.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "tests/cli/tool_runner.h"

namespace {

QStringList Snapshots() {
    QStringList files;
    for (const char* t : {"0830", "0845", "0900", "0915", "0930", "0945"})
        files << QStringLiteral(QUILLORA_SAMPLES_DIR "/nakayama-20261114-%1.odds").arg(t);
    return files;
}

// Pixels of exactly the colour inside the rectangle.
int Count(const QImage& image, QRgb colour, QRect within) {
    int n = 0;
    within &= image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

QImage Chart(const QStringList& options) {
    QTemporaryDir dir;
    const QString out = dir.filePath("chart.png");
    const clitest::ToolRun run = clitest::RunTool(
        QStringList{"history", "--race", "10", "--png", out} + options + Snapshots());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

// The plot, above the line that explains the marks.
const QRect kPlot(0, 60, 960, 440);

TEST(HistoryChart, LinesInTheColourClassesAndTheSharpFallMarked) {
    const QImage image = Chart({});
    ASSERT_EQ(image.size(), QSize(960, 540));
    // Race 11 holds odds below 10 (black), up to 50 (blue), up to 100
    // (green) and over 100 (maroon): each class has its lines.
    EXPECT_GT(Count(image, qRgb(0, 0, 255), kPlot), 50);
    EXPECT_GT(Count(image, qRgb(0, 128, 0), kPlot), 20);
    EXPECT_GT(Count(image, qRgb(128, 0, 0), kPlot), 20);
    // The fall of horse 16 at 09:15 carries its red mark; no line is red,
    // as no odds reach 1000.
    EXPECT_GT(Count(image, qRgb(255, 0, 0), kPlot), 10);

    // With a threshold the fall does not reach, nothing is marked.
    const QImage unmarked = Chart({"--threshold", "90"});
    EXPECT_EQ(Count(unmarked, qRgb(255, 0, 0), kPlot), 0);
    EXPECT_GT(Count(unmarked, qRgb(0, 0, 255), kPlot), 50);
}

TEST(HistoryChart, QuinellaHeatMapRedWhereMoneyCameIn) {
    const QImage image = Chart({"--kind", "quinella"});
    ASSERT_EQ(image.size(), QSize(960, 540));
    // Horse 16's pairs fell by over half: deep red cells, framed in maroon
    // as sharp falls; pairs that rose are blue.
    int deepRed = 0, blue = 0;
    for (int y = 80; y < 500; ++y)
        for (int x = 0; x < 960; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() == 255 && c.green() < 120 && c.green() == c.blue()) ++deepRed;
            if (c.blue() == 255 && c.red() < 230 && c.red() == c.green()) ++blue;
        }
    EXPECT_GT(deepRed, 2000);
    EXPECT_GT(blue, 500);
    EXPECT_GT(Count(image, qRgb(128, 0, 0), QRect(0, 80, 960, 420)), 500);
}

}  // namespace

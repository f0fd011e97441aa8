// history --png: the pictures of a race's odds over the samples' morning.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "odds/record.h"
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

// Three horses at 2.0, 4.0 and 4.0 to win, the pairs 1-2, 1-3 and 2-3 at
// 2.0, 4.0 and 3.0: against Harville's 5/12, 5/12 and 1/6, the quinella
// market's 6/13, 3/13 and 4/13 back 2-3 24/13 = 1.85 times beyond the win
// market, 1-2 1.11 times, 1-3 0.55 times.
QByteArray ThreeRunners(const char* announced) {
    QFile sample(QStringLiteral(QUILLORA_SAMPLES_DIR "/tokyo-20261107.odds"));
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray r = sample.read(odds::kRecordSize);
    const auto put = [&](std::size_t at, const char* bytes) {
        std::memcpy(r.data() + at, bytes, std::strlen(bytes));
    };
    put(odds::field::kAnnounced, announced);
    for (int h = 1; h <= odds::kHorses; ++h) put(odds::WinFieldOffset(h), "/////");
    for (int i = 1; i < odds::kHorses; ++i)
        for (int j = i + 1; j <= odds::kHorses; ++j) put(odds::QuinellaFieldOffset(i, j), "//////");
    put(odds::WinFieldOffset(1), "00020");
    put(odds::WinFieldOffset(2), "00040");
    put(odds::WinFieldOffset(3), "00040");
    put(odds::QuinellaFieldOffset(1, 2), "000020");
    put(odds::QuinellaFieldOffset(1, 3), "000040");
    put(odds::QuinellaFieldOffset(2, 3), "000030");
    return r;
}

TEST(HistoryChart, QuinellaHeatMapMarksPairsBackedBeyondTheWinMarket) {
    QTemporaryDir dir;
    QStringList files;
    for (const char* t : {"0900", "0905"}) {
        QFile f(dir.filePath(QStringLiteral("r-%1.odds").arg(t)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ThreeRunners(t));
        files << f.fileName();
    }
    const QString out = dir.filePath("heat.png");
    const clitest::ToolRun run =
        clitest::RunTool(QStringList{"history", "-k", "quinella", "-o", out} + files);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    // The triangle's cells: column first - 1, row second - 2, from (60, 84),
    // 870 / 17 wide and 406 / 17 high.
    const double cw = 870.0 / 17, ch = 406.0 / 17;
    const auto cell = [&](int first, int second) {
        return QRect(int(60 + (first - 1) * cw), int(84 + (second - 2) * ch), int(cw) - 1,
                     int(ch) - 1);
    };
    const QRgb mark = qRgb(0, 110, 0);
    EXPECT_GT(Count(image, mark, cell(2, 3)), 30);
    EXPECT_EQ(Count(image, mark, cell(1, 2)), 0);
    EXPECT_EQ(Count(image, mark, cell(1, 3)), 0);
    // Nowhere else in the triangle; the legend says what it means.
    EXPECT_EQ(Count(image, mark, QRect(0, 60, 960, 440)), Count(image, mark, cell(2, 3)));
    EXPECT_GT(Count(image, mark, QRect(0, 500, 960, 40)), 30);
}

}  // namespace

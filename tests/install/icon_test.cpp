// The icons installed for the desktop are the window's own icon art: each
// pixel of an installed size is the pixel of the window's 16 or 32 pixel
// image it enlarges, with no smoothing.
#include <gtest/gtest.h>

#include <QImage>

#include "res/resource.h"
#include "winplat/qt/driver.h"

namespace {

struct SizeCase {
    int size;
    int source;  // the window icon's image it is drawn from
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size; }

class InstalledIcon : public ::testing::TestWithParam<SizeCase> {};

TEST_P(InstalledIcon, IsTheWindowIconEnlargedByAWholeFactor) {
    const SizeCase c = GetParam();
    const QString path =
        QStringLiteral(QUILLORA_ICON_DIR "/%1x%1/apps/" QUILLORA_APP_ID ".png").arg(c.size);
    QImage installed(path);
    ASSERT_FALSE(installed.isNull()) << path.toStdString();
    ASSERT_EQ(installed.size(), QSize(c.size, c.size));
    installed = installed.convertToFormat(QImage::Format_ARGB32);
    const QImage window =
        winplat::resourceIcon(IDR_MAINFRAME, c.source).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(window.size(), QSize(c.source, c.source));
    const int f = c.size / c.source;
    int opaque = 0;
    for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
            const QRgb want = window.pixel(x / f, y / f);
            const QRgb got = installed.pixel(x, y);
            // Where it is transparent only the alpha counts.
            if (qAlpha(want) == 0) {
                ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(got, want) << x << "," << y;
            ++opaque;
        }
    }
    EXPECT_GT(opaque, c.size * c.size / 2);
}

INSTANTIATE_TEST_SUITE_P(Hicolor, InstalledIcon,
                         ::testing::Values(SizeCase{16, 16}, SizeCase{32, 32}, SizeCase{48, 16},
                                           SizeCase{64, 32}, SizeCase{128, 32}),
                         [](const auto& info) { return std::to_string(info.param.size) + "px"; });

}  // namespace

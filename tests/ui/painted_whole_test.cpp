// Every pixel of the program's windows is painted by the window or one of its
// controls. A control that declares itself opaque is painted on nothing: a
// pixel it leaves out shows whatever the window system's buffer held, black
// on one desktop, the desktop behind it or an old window on another. Each
// window is drawn here, as the toolkit draws it for the window system, over a
// colour the program never uses, which must then be gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tests/ui/dialog_driver.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"

using testdrive::Widget;

namespace {

// Neither a colour of the odds, nor a palette's, nor a blend of text on them.
constexpr QRgb kNeverPainted = qRgb(7, 251, 3);

// Where the unpainted pixels of the window lie: how many, the first, and the
// control it is in.
std::string Unpainted(QWidget* window) {
    QImage img(window->size(), QImage::Format_RGB32);
    img.fill(kNeverPainted);
    window->render(&img, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    long count = 0;
    QPoint first;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (kNeverPainted & 0xFFFFFF) && count++ == 0)
                first = {x, y};
    if (!count) return {};
    std::string where = "the window itself";
    if (QWidget* c = window->childAt(first)) {
        const QRect g = c->geometry();
        where = std::string(c->metaObject()->className()) + " at " + std::to_string(g.x()) + "," +
                std::to_string(g.y()) + " of " + std::to_string(g.width()) + "x" +
                std::to_string(g.height()) + ", its " + std::to_string(first.x() - g.x()) + "," +
                std::to_string(first.y() - g.y());
    }
    return std::to_string(count) + " of " + std::to_string(long(img.width()) * img.height()) +
           " pixels unpainted, first at " + std::to_string(first.x()) + "," +
           std::to_string(first.y()) + " in " + where;
}

struct WindowCase {
    const char* name;
    // Opens the window, races dropped where it takes them; gives its widget.
    std::function<QWidget*(CQuilloraDlg& main, std::unique_ptr<CAboutDlg>& about)> open;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class PaintedWhole : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PaintedWhole, EveryPixelOfTheWindowAndItsControls) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    std::unique_ptr<CAboutDlg> about;
    QWidget* w = GetParam().open(dlg, about);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    EXPECT_EQ(Unpainted(w), "");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PaintedWhole,
    ::testing::Values(
        WindowCase{"MainWindow",
                   [](CQuilloraDlg& main, std::unique_ptr<CAboutDlg>&) { return Widget(main); }},
        WindowCase{"MainWindowWithRaces",
                   [](CQuilloraDlg& main, std::unique_ptr<CAboutDlg>&) -> QWidget* {
                       const QString file =
                           QDir::temp().filePath(QStringLiteral("quillora-painted-whole-%1.odds")
                                                     .arg(QCoreApplication::applicationPid()));
                       testsupport::WriteFile(file.toStdString(),
                                              testsupport::RecordBuilder().race(3).bytes());
                       const bool dropped = testdrive::DropFiles(Widget(main), {file});
                       QFile::remove(file);
                       return dropped ? Widget(main) : nullptr;
                   }},
        WindowCase{"AboutBox",
                   [](CQuilloraDlg& main, std::unique_ptr<CAboutDlg>& about) -> QWidget* {
                       about = std::make_unique<CAboutDlg>();
                       if (!about->Create(IDD_ABOUTBOX, &main)) return nullptr;
                       about->ShowWindow(SW_SHOW);
                       return Widget(*about);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

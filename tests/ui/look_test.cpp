// The 3-D look of the main window: the focus and the pressed bet kind must be
// plain to see in light and dark desktop palettes.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QTest>

#include "tests/ui/dialog_driver.h"
#include "ui/QuilloraDlg.h"

using testdrive::Control;
using testdrive::Widget;

namespace {

// Opens the main window under several palettes, grabs its buttons as images and compares their
// pixels. The fixture sets the application's palette before it creates the dialog and puts the old
// one back afterwards, as the whole process shares it. The tests click a button or move the focus,
// then measure the grey distance between two faces or count the pixels that differ at the edge and
// inside it. Save also writes pictures of the whole window, which the tests do not read back.
struct PaletteCase {
    const char* name;
    QPalette palette;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

// The two-colour constructor derives the light and dark shades from the button colour, so the text
// roles and Base are set after it. setColor without a group covers active, inactive and disabled
// alike.
QPalette Desktop(QColor button, QColor window, QColor text) {
    QPalette p(button, window);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, text);
    p.setColor(QPalette::Base, window);
    return p;
}

std::vector<PaletteCase> Palettes() {
    return {
        {"StartPalette", QApplication::palette()},
        {"LightWhiteButtons", Desktop(QColor(252, 252, 252), QColor(239, 240, 241), Qt::black)},
        {"DarkGreyButtons", Desktop(QColor(49, 54, 59), QColor(42, 46, 50), QColor(252, 252, 252))},
        {"DarkBlackButtons", Desktop(QColor(20, 20, 20), QColor(30, 30, 30), Qt::white)},
    };
}

// The colour most pixels of the button's inner part show: its face.
QColor Face(const QImage& button) {
    QMap<QRgb, int> count;
    // Leaves out 4 pixels on each side, where the frame and the 3-D edges lie: a 60 x 20 button is
    // counted over 52 x 12. If nothing is left to count, the result is black.
    const QRect inner = button.rect().adjusted(4, 4, -4, -4);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) ++count[button.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    // Keys come in rising order and only a larger count replaces the best, so a tie goes to the
    // lowest colour value and the result is repeatable.
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

// One brightness from 0 to 255, with green weighing most: the button colour 49, 54, 59 gives 53.
int Grey(QColor c) { return qGray(c.rgb()); }

class Look : public ::testing::TestWithParam<PaletteCase> {
protected:
    void SetUp() override {
        saved = QApplication::palette();
        QApplication::setPalette(GetParam().palette);
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        Widget(dlg)->activateWindow();
        // hasFocus() is true only in an active window, so the focus tests depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Widget(dlg)));
    }
    void TearDown() override { QApplication::setPalette(saved); }
    QImage Grab(int id) { return Control(dlg, id)->grab().toImage(); }
    // Gives names such as look-DarkGreyButtons-start.png; mkpath also succeeds when the directory
    // already exists.
    void Save(const QString& what) {
        QDir().mkpath(QUILLORA_SHOTS_DIR);
        EXPECT_TRUE(Widget(dlg)->grab().save(QStringLiteral(QUILLORA_SHOTS_DIR "/look-%1-%2.png")
                                                 .arg(QString::fromLatin1(GetParam().name), what)));
    }
    QPalette saved;
    CQuilloraDlg dlg;
};

TEST_P(Look, PressedBetKindIsSunkenWithAFaceFarFromTheReleasedOne) {
    Save(QStringLiteral("start"));
    // Two rounds, so that each button is looked at both pressed and released.
    for (int pressed : {IDC_BRACKET, IDC_HORSE}) {
        const int released = pressed == IDC_BRACKET ? IDC_HORSE : IDC_BRACKET;
        QTest::mouseClick(Control(dlg, pressed), Qt::LeftButton);
        const QImage down = Grab(pressed);
        const QImage up = Grab(released);
        EXPECT_GE(std::abs(Grey(Face(down)) - Grey(Face(up))), 40)
            << "pressed " << Face(down).name().toStdString() << " released "
            << Face(up).name().toStdString();
        // Sunken: dark above and to the left, light below and to the right;
        // raised the other way round.
        const QPoint tl(0, 0), br(down.width() - 1, down.height() - 1);
        EXPECT_LT(Grey(down.pixelColor(tl)), Grey(down.pixelColor(br)));
        EXPECT_GT(Grey(up.pixelColor(tl)), Grey(up.pixelColor(br)));
    }
    Save(QStringLiteral("quinella"));
}

TEST_P(Look, FocusedCloseButtonShowsAMarkTheUnfocusedDefaultButtonLacks) {
    ASSERT_TRUE(Control(dlg, IDOK)->hasFocus());
    const QImage focused = Grab(IDOK);
    // The focus goes to a list, because another push button could take over the default frame and
    // the edges would then differ.
    Control(dlg, IDC_RACE_LIST)->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(Control(dlg, IDOK)->hasFocus());
    const QImage unfocused = Grab(IDOK);
    ASSERT_EQ(focused.size(), unfocused.size());
    // Both show the default button's frame on their outer edge; the mark lies
    // inside, apart from the frame and the text.
    const QRect edge = focused.rect();
    int onEdge = 0, mark = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            // The grabs differ in focus alone, so each differing pixel counts as part of the mark.
            if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
            const bool atEdge =
                x == edge.left() || y == edge.top() || x == edge.right() || y == edge.bottom();
            onEdge += atEdge;
            mark += !atEdge;
        }
    }
    EXPECT_EQ(onEdge, 0);
    // A dotted rectangle round most of the button: well over its width.
    EXPECT_GT(mark, focused.width());
    // Read halfway down the left edge, clear of the corners. The distance has to hold in each
    // palette: on a face of grey 20, a black frame would be only 20 away.
    const QColor frame = unfocused.pixelColor(0, unfocused.height() / 2);
    EXPECT_EQ(frame, focused.pixelColor(0, focused.height() / 2));
    EXPECT_GE(std::abs(Grey(frame) - Grey(Face(unfocused))), 40);
}

TEST_P(Look, ClickedBetKindButtonShowsTheFocusMarkInsideItsEdge) {
    QTest::mouseClick(Control(dlg, IDC_HORSE), Qt::LeftButton);
    ASSERT_TRUE(Control(dlg, IDC_HORSE)->hasFocus());
    const QImage focused = Grab(IDC_HORSE);
    // The button stays pressed when it loses the focus, so both grabs show the sunken look.
    Control(dlg, IDC_RACE_LIST)->setFocus();
    QApplication::processEvents();
    const QImage unfocused = Grab(IDC_HORSE);
    int onEdge = 0, mark = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == unfocused.pixel(x, y)) continue;
            // The edge is two pixels deep here, against one for the Close button: columns 0, 1,
            // width - 2 and width - 1 belong to it, so the mark may begin at the third pixel.
            const bool atEdge =
                x < 2 || y < 2 || x >= focused.width() - 2 || y >= focused.height() - 2;
            onEdge += atEdge;
            mark += !atEdge;
        }
    }
    EXPECT_EQ(onEdge, 0);
    EXPECT_GT(mark, focused.width());
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Palettes, Look, ::testing::ValuesIn(Palettes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

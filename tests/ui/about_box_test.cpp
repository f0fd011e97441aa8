/*
 * Checks the about box both as the main window opens it, through WM_SYSCOMMAND, and on its own as
 * a CAboutDlg. A modal box keeps control until it closes, so tests that open one queue their
 * action first; it runs inside the box's loop, notes what it sees in local variables and closes
 * the box, and the assertions follow. The credit text is compared with the dialog template, the
 * metainfo and the README. Tests that need no loop create the box without running it, then measure
 * or picture it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include "tests/support/sjis.h"
#include "tests/ui/dialog_driver.h"
#include "ui/AboutDlg.h"
#include "ui/QuilloraDlg.h"
#include "winplat/base/codec.h"
#include "winplat/base/resource.h"

using testdrive::Control;
using testdrive::Widget;

namespace {

// The about box's last credit line, as its template holds it.
QString ContactLine() {
    // Relies on the contact line being the template's last item; an item added after it would be
    // returned instead. The template's text is CP932 and is converted for comparison with Qt
    // strings. A missing or empty template gives an empty string.
    const winplat::DialogTemplate* t = winplat::FindDialog(IDD_ABOUTBOX);
    if (!t || t->items.empty()) return {};
    return QString::fromStdString(winplat::Cp932ToUtf8(t->items.back().text));
}

// The parameter is the command value sent with WM_SYSCOMMAND.
class AboutFromMenu : public ::testing::TestWithParam<UINT> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create(IDD_MAIN));
        AfxGetApp()->m_pMainWnd = &dlg;
    }
    // The application holds a plain pointer, which must be cleared before the fixture's dlg is
    // destroyed.
    void TearDown() override { AfxGetApp()->m_pMainWnd = nullptr; }
    CQuilloraDlg dlg;
};

TEST_P(AboutFromMenu, EveryValueOfTheEntryOpensTheBox) {
    QString title;
    // Starts as true, the failing value, so a box that never opens cannot pass the check below.
    bool ownerEnabled = true;
    // Queued before the message is sent, because SendMessage returns only after the box has
    // closed; the timer fires in the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = testdrive::ModalWindow();
        if (!box) return;
        title = box->windowTitle();
        ownerEnabled = dlg.IsWindowEnabled();
        QTest::keyClick(box, Qt::Key_Return);
    });
    dlg.SendMessage(WM_SYSCOMMAND, GetParam(), 0);
    EXPECT_EQ(title, QStringLiteral(u"ﾊﾞｰｼﾞｮﾝ情報 Quillora"));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(dlg.IsWindowEnabled());
    EXPECT_EQ(testdrive::ModalWindow(), nullptr);
}

// Windows keeps the low four bits of a system command for itself, so all sixteen values from 0x10
// to 0x1F mean the same entry: 0x1B & 0xFFF0 is 0x10. The end of Range is exclusive, and the test
// names carry decimal numbers, Command16 to Command31.
INSTANTIATE_TEST_SUITE_P(Values, AboutFromMenu, ::testing::Range(0x0010u, 0x0020u),
                         [](const auto& info) { return "Command" + std::to_string(info.param); });

// The window manager keeps a transient window above its owner and minimises
// it with the owner; a plain top-level box could hide behind the disabled
// main window or be minimised on its own, leaving nothing to close.
TEST(AboutBoxOwner, BoxIsADialogTransientForTheMainWindow) {
    CQuilloraDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_MAIN));
    AfxGetApp()->m_pMainWnd = &dlg;
    const QWindow* mainWindow = Widget(dlg)->windowHandle();
    const QWindow* transientParent = nullptr;
    Qt::WindowType type = Qt::Widget;
    QTimer::singleShot(0, [&] {
        QWidget* box = testdrive::ModalWindow();
        if (!box) return;
        // Read while the box is open; its widget may be gone once SendMessage returns.
        transientParent = box->windowHandle()->transientParent();
        type = box->windowType();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // Cleared before the assertions, since a failing ASSERT returns at once and would leave the
    // application pointing at a destroyed local.
    AfxGetApp()->m_pMainWnd = nullptr;
    // Without this check, two null pointers would compare equal below and pass with no owner at
    // all.
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(transientParent, mainWindow);
    EXPECT_EQ(type, Qt::Dialog);
    EXPECT_EQ(Widget(dlg)->windowType(), Qt::Window);
}

TEST(AboutBox, ShowsIconNameVersionAndCredits) {
    CAboutDlg box;
    QStringList texts;
    bool iconShown = false;
    bool okHasFocus = false;
    const INT_PTR result = testdrive::RunModal(box, [&] {
        for (const winplat::ControlView& c : winplat::controlsOf(box)) {
            if (auto* l = dynamic_cast<QLabel*>(c.widget)) {
                // The icon is also a QLabel; a pixmap tells it from the text lines, which are
                // collected in the order controlsOf gives them.
                if (!l->pixmap().isNull())
                    iconShown = l->pixmap().width() == 32;
                else
                    texts << l->text();
            }
        }
        // Focus has to be read inside the modal loop, before the click on OK ends the box.
        okHasFocus = Widget(box)->focusWidget() == Control(box, IDOK);
        QTest::mouseClick(Control(box, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(iconShown);
    EXPECT_TRUE(okHasFocus);
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("Quillora Version 1.0.1"));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Quillora developers")));
    EXPECT_EQ(texts[2], ContactLine());
}

// The contact line is the bug tracker the metainfo names, cut at a slash to
// fit its 71 dialog units, and the README gives the whole address beside it.
TEST(AboutBox, ContactLineLeadsToTheBugTrackerOfTheMetainfo) {
    QFile metainfo(
        QStringLiteral(QUILLORA_SOURCE_DIR "/data/io.github.quillora.Quillora.metainfo.xml.in"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(metainfo.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<url type=\"bugtracker\">([^<]+)</url>")).match(xml);
    ASSERT_TRUE(m.hasMatch());
    const QString tracker = m.captured(1);
    QString bare = tracker;
    // The box shows the address without its scheme, so that is taken off before comparing.
    bare.remove(QRegularExpression(QStringLiteral("^https?://")));
    const QString line = ContactLine();
    // An empty line would be found in any README text, so it is ruled out first.
    ASSERT_FALSE(line.isEmpty());
    // The added slash makes the cut fall at the end of a path part: "host/ab" leads to "host/ab/c"
    // but not to "host/abc".
    EXPECT_TRUE(bare == line || bare.startsWith(line + u'/'))
        << line.toStdString() << " does not lead to " << tracker.toStdString();

    QFile readme(QStringLiteral(QUILLORA_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    EXPECT_TRUE(text.contains(line)) << "the README does not name the contact line";
    EXPECT_TRUE(text.contains(tracker)) << "the README does not give " << tracker.toStdString();
}

TEST(AboutBox, CreditLinesFitTheirRectangles) {
    CAboutDlg box;
    ASSERT_TRUE(box.Create(IDD_ABOUTBOX));
    for (const winplat::ControlView& c : winplat::controlsOf(box)) {
        auto* l = dynamic_cast<QLabel*>(c.widget);
        if (!l || !l->pixmap().isNull()) continue;
        // Measured in the label's own font, so a text too wide for the template's rectangle fails
        // here instead of being clipped on screen.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width())
            << l->text().toStdString();
    }
}

TEST(AboutBox, EscapeAndCloseBoxCancel) {
    CAboutDlg a;
    EXPECT_EQ(testdrive::RunModal(a, [&] { QTest::keyClick(Control(a, IDOK), Qt::Key_Escape); }),
              IDCANCEL);
    // A second box, as the first has already been ended by Escape.
    CAboutDlg b;
    EXPECT_EQ(testdrive::RunModal(b, [&] { Widget(b)->close(); }), IDCANCEL);
}

TEST(AboutBox, ScreenshotOfTheBox) {
    CAboutDlg box;
    ASSERT_TRUE(box.Create(IDD_ABOUTBOX));
    // Saving does not create directories, so the folder must exist first. The picture is only
    // written, not compared with another.
    QDir().mkpath(QUILLORA_SHOTS_DIR);
    EXPECT_TRUE(Widget(box)->grab().save(QStringLiteral(QUILLORA_SHOTS_DIR "/about.png")));
}

}  // namespace

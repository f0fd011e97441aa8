/*
 * Covers the rest of the window layer: sizes from dialog units, control texts and classes, file
 * drops, the system menu, command routing, modal dialogs and string resources. Most tests use the
 * fixture's shown dialog, send it Qt events or window messages, and read the result from the
 * dialog's records or from the Qt widget. The modal tests make their own dialogs, because DoModal
 * blocks and the checks must already be waiting in a timer or in OnInitDialog when it starts.
 */
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "tests/support/sjis.h"
#include "tests/winplat/layer_fixture.h"

namespace layertest {
namespace {

struct MulDivCase {
    int n, num, den, want;
};

void PrintTo(const MulDivCase& c, std::ostream* os) { *os << c.n << "*" << c.num << "/" << c.den; }

class MulDivRounding : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivRounding, RoundsHalvesAwayFromZero) {
    const MulDivCase& c = GetParam();
    EXPECT_EQ(winplat::MulDiv(c.n, c.num, c.den), c.want);
}

// 5 * 6 / 4 is 7.5 and gives 8; 465 * 6 / 4 is 697.5 and gives 698; 45 * 13 / 8 is 73.125 and
// gives 73. The negative half, -7.5, goes to -8, away from zero. A zero divisor answers -1 instead
// of dividing.
INSTANTIATE_TEST_SUITE_P(Cases, MulDivRounding,
                         ::testing::Values(MulDivCase{5, 6, 4, 8}, MulDivCase{465, 6, 4, 698},
                                           MulDivCase{45, 13, 8, 73}, MulDivCase{20, 13, 8, 33},
                                           MulDivCase{-5, 6, 4, -8}, MulDivCase{9, 96, 72, 12},
                                           MulDivCase{1, 1, 3, 0}, MulDivCase{1, 1, 0, -1}));

TEST_F(LayerTest, DialogUnitsFollowTheTemplateFontsBaseUnits) {
    const QFont& f = dlg.impl()->widget->font();
    EXPECT_EQ(f.pixelSize(), 12);
    const QFontMetrics fm(f);
    // The width of 52 letters over 26 is twice the average; adding 1 before halving rounds it.
    // With letters of 6 pixels: 312 / 26 = 12, and (12 + 1) / 2 = 6.
    const int avg = (fm.horizontalAdvance(
                         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                         26 +
                     1) /
                    2;
    // Fatal, since the sizes expected below are worked out from these units.
    ASSERT_EQ(dlg.impl()->baseUnits, QSize(avg, fm.height()));
    const QSize bu = dlg.impl()->baseUnits;
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height: with a base width of 6, 200 units are 300 pixels.
    EXPECT_EQ(dlg.impl()->widget->size(),
              QSize(winplat::MulDiv(200, bu.width(), 4), winplat::MulDiv(150, bu.height(), 8)));
    EXPECT_EQ(Control(kFrame)->geometry(),
              QRect(winplat::MulDiv(5, bu.width(), 4), winplat::MulDiv(45, bu.height(), 8),
                    winplat::MulDiv(120, bu.width(), 4), winplat::MulDiv(60, bu.height(), 8)));
}

struct PrefixCase {
    const char* name;
    int id;
    // The text the label widget holds after the prefix rule, as UTF-8.
    const char* shown;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class StaticPrefix : public LayerTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(StaticPrefix, AmpersandsFollowThePrefixRule) {
    EXPECT_EQ(static_cast<QLabel*>(Control(GetParam().id))->text(),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Labels, StaticPrefix,
                         ::testing::Values(PrefixCase{"DoubledShowsOne", kPrefixed, "A&B"},
                                           PrefixCase{"NoPrefixShowsAsIs", kNoPrefix, "A&&B"},
                                           PrefixCase{"AccessKeyMarkHidden", kAccessKey, "Open"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, SetWindowTextReplacesTheLabelAndKeepsItsBytes) {
    CWnd* label = dlg.GetDlgItem(kPrefixed);
    label->SetWindowText("x&&y");
    CString back;
    label->GetWindowText(back);
    // The text is given back as it was set, with both ampersands, while the label shows one;
    // reading it back from the widget would lose a byte.
    EXPECT_EQ(back, "x&&y");
    EXPECT_EQ(static_cast<QLabel*>(Control(kPrefixed))->text(), QStringLiteral("x&y"));
}

struct ItemClassCase {
    const char* name;
    int id;
    // A plain function pointer, so that each case can carry its own dynamic_cast as a lambda
    // without captures.
    bool (*isOfClass)(CWnd*);
};

void PrintTo(const ItemClassCase& c, std::ostream* os) { *os << c.name; }

class DlgItemClass : public LayerTest, public ::testing::WithParamInterface<ItemClassCase> {};

// A control no member is bound to answers through an object of its own class,
// so the usual cast of GetDlgItem's result is sound.
TEST_P(DlgItemClass, UnboundControlAnswersAsItsOwnClass) {
    CWnd* item = dlg.GetDlgItem(GetParam().id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(GetParam().isOfClass(item));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DlgItemClass,
    ::testing::Values(ItemClassCase{"RadioIsAButton", kRadioB,
                                    [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; }},
                      ItemClassCase{"PushButtonIsAButton", IDOK,
                                    [](CWnd* w) { return dynamic_cast<CButton*>(w) != nullptr; }},
                      ItemClassCase{"ListIsACombo", kUnsorted,
                                    [](CWnd* w) { return dynamic_cast<CComboBox*>(w) != nullptr; }},
                      ItemClassCase{"LabelIsAStatic", kPlainLabel,
                                    [](CWnd* w) { return dynamic_cast<CStatic*>(w) != nullptr; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, GroupBoxShowsItsTemplateTextAndTakesANewOne) {
    auto* box = static_cast<QGroupBox*>(Control(kGroupBox));
    EXPECT_EQ(box->title(), QStringLiteral("Kind"));
    // CP932 bytes go in, the title must be the Unicode text, and reading back must give the same
    // bytes again.
    dlg.GetDlgItem(kGroupBox)->SetWindowText(testsupport::sjis("連勝").c_str());
    EXPECT_EQ(box->title(), QStringLiteral(u"連勝"));
    CString back;
    dlg.GetDlgItem(kGroupBox)->GetWindowText(back);
    EXPECT_EQ(back.str(), testsupport::sjis("連勝"));
}

TEST_F(LayerTest, DropGivesLocalNamesInOrderWithCountLengthsAndCutCopies) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral(u"第一.odds"));
    const QString b = dir.filePath(QStringLiteral("b.odds"));
    UINT count = 0;
    std::vector<std::string> names;
    UINT lengthOfFirst = 0;
    std::string cut;
    UINT cutLength = 0;
    // Starts at a value no check expects, so the final 0 has to come from the query.
    UINT past = 99;
    dlg.onDrop = [&](HDROP h) {
        // This index asks for the number of files instead of a name.
        count = DragQueryFile(h, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Without a buffer the answer is the name's length, not counting the closing zero,
            // hence n + 1 below.
            const UINT n = DragQueryFile(h, i, nullptr, 0);
            // Filled with 'x' so that the zero found at buf[n] must have been written by the
            // query.
            std::string buf(n + 1, 'x');
            EXPECT_EQ(DragQueryFile(h, i, buf.data(), n + 1), n);
            EXPECT_EQ(buf[n], '\0');
            names.push_back(buf.substr(0, n));
        }
        lengthOfFirst = DragQueryFile(h, 0, nullptr, 0);
        // Five bytes hold four of the name and the closing zero, so the copy is cut and 4 is
        // returned.
        char small[5];
        cutLength = DragQueryFile(h, 0, small, sizeof small);
        cut = small;
        past = DragQueryFile(h, count, nullptr, 0);
    };
    QMimeData mime;
    // The web address between the two files must be left out without a gap: two names, with b at
    // index 1.
    mime.setUrls({QUrl::fromLocalFile(a), QUrl("http://example.org/x"), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.impl()->widget, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.impl()->widget, &drop);
    // Fatal, because names[0] and names[1] are read next.
    ASSERT_EQ(count, 2u);
    // Names come in the file system's bytes, not turned into CP932; the Japanese name in a shows
    // the difference.
    EXPECT_EQ(names[0], QFile::encodeName(a).toStdString());
    EXPECT_EQ(names[1], QFile::encodeName(b).toStdString());
    EXPECT_EQ(lengthOfFirst, names[0].size());
    EXPECT_EQ(cutLength, 4u);
    EXPECT_EQ(cut, names[0].substr(0, 4));
    EXPECT_EQ(past, 0u);
}

struct DragActionCase {
    const char* name;
    // What the drag's source allows; the window may only pick from these.
    Qt::DropActions offered;
    Qt::KeyboardModifiers modifiers;  // Shift proposes a move
    bool taken;
};

void PrintTo(const DragActionCase& c, std::ostream* os) { *os << c.name; }

class DragAction : public LayerTest, public ::testing::WithParamInterface<DragActionCase> {};

TEST_P(DragAction, FilesAreTakenOnlyAsCopies) {
    const DragActionCase& c = GetParam();
    int drops = 0;
    dlg.onDrop = [&](HDROP) { ++drops; };
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/x.odds")});
    QWidget* w = dlg.impl()->widget;
    // Enter, move and drop are each sent with the same offer, because each carries its own
    // acceptance and action.
    QDragEnterEvent enter(QPoint(5, 5), c.offered, &mime, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(w, &enter);
    QDragMoveEvent move(QPoint(6, 6), c.offered, &mime, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(w, &move);
    QDropEvent drop(QPointF(6, 6), c.offered, &mime, Qt::LeftButton, c.modifiers);
    QApplication::sendEvent(w, &drop);
    EXPECT_EQ(enter.isAccepted(), c.taken);
    EXPECT_EQ(move.isAccepted(), c.taken);
    EXPECT_EQ(drop.isAccepted(), c.taken);
    EXPECT_EQ(drops, c.taken ? 1 : 0);
    if (c.taken) {
        // With Shift held the source proposes a move, so the handler must set the copy itself. A
        // source told of a move may remove its original.
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offers, DragAction,
    ::testing::Values(DragActionCase{"CopyOnly", Qt::CopyAction, Qt::NoModifier, true},
                      DragActionCase{"MoveProposedCopyAllowed", Qt::CopyAction | Qt::MoveAction,
                                     Qt::ShiftModifier, true},
                      DragActionCase{"MoveOnly", Qt::MoveAction, Qt::NoModifier, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, FinishedDropAnswersNothing) {
    HDROP h = winplat::makeDrop({"/a", "/b"});
    EXPECT_EQ(DragQueryFile(h, 0xFFFFFFFF, nullptr, 0), 2u);
    DragFinish(h);
    // The handle may still be asked after DragFinish and then answers as an empty drop.
    EXPECT_EQ(DragQueryFile(h, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(LayerTest, WindowWithoutAcceptedFilesRefusesDrags) {
    // Takes back the acceptance that the template's WS_EX_ACCEPTFILES gave the dialog.
    dlg.DragAcceptFiles(FALSE);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/x")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.impl()->widget, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(LayerTest, SystemCommandsGoThroughTheTableThenTheDefault) {
    dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // The handler saw the command before the default minimised the window; the next line checks
    // the second half.
    ASSERT_EQ(dlg.sysCommands.size(), 1u);
    EXPECT_TRUE(dlg.IsIconic());
    dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(dlg.IsIconic());
    // From here the handler records without passing on, so SC_CLOSE must leave the window open.
    dlg.defaultSysCommands = false;
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(dlg.impl()->widget->isVisible());
    dlg.defaultSysCommands = true;
    // The low four bits of a system command are the system's own, so 0xF062 must still close like
    // SC_CLOSE, 0xF060.
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE | 0x2, 0);
    EXPECT_FALSE(dlg.impl()->widget->isVisible());
}

TEST_F(LayerTest, SystemMenuHoldsTheSystemsCommandsThenTheProgramsItems) {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // The 0 stands for the separator, which has no command.
    const UINT want[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
    ASSERT_EQ(menu->GetMenuItemCount(), int(std::size(want)));
    for (std::size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(menu->GetMenuItemID(int(i)), want[i]) << i;
    // The window is not minimised, so there is nothing to restore; sizing and maximising are grey
    // because the template has only a minimise box.
    EXPECT_EQ(menu->GetMenuState(SC_RESTORE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(SC_SIZE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(menu->GetMenuState(SC_MINIMIZE, MF_BYCOMMAND), 0u);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kAppCommand, "Extra");
    // The system's entries are 0 to 6 and the new separator is 7, so the program's item is 8.
    // Asking for the menu again must give the same one with its additions.
    EXPECT_EQ(dlg.GetSystemMenu(FALSE)->GetMenuItemID(8), kAppCommand);
}

// Opens the popup with the event and chooses the item with the command;
// returns the popup's item texts, empty when no popup opened.
QStringList ChooseFromPopup(QWidget* target, QEvent* event, UINT command) {
    QStringList texts;
    // Queued before the event is sent, because an open popup may hold sendEvent in its own loop;
    // the timer then fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        for (QAction* a : popup->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        // A second pass, so the texts are complete before the choice closes the popup.
        for (QAction* a : popup->actions()) {
            if (!a->isSeparator() && a->data().toUInt() == command) {
                popup->setActiveAction(a);
                QTest::keyClick(popup, Qt::Key_Return);
                return;
            }
        }
        // Without the wanted command the popup must still be closed, or its loop would go on
        // waiting.
        popup->close();
    });
    QApplication::sendEvent(target, event);
    // When no popup opened, the timer fires here, while the locals it refers to still exist.
    QApplication::processEvents();
    return texts;
}

TEST_F(LayerTest, AltSpaceOpensTheSystemMenuAndAChoiceIsASystemCommand) {
    dlg.GetSystemMenu(FALSE)->AppendMenu(MF_STRING, kAppCommand, "Extra");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
    // The key goes to the OK button, so it has to be caught on behalf of the dialog from a control
    // with its own use for the space key.
    const QStringList texts = ChooseFromPopup(Control(IDOK), &key, kAppCommand);
    // Seven system entries with the separator at index 5, and the added item last.
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.back(), QStringLiteral("Extra"));
    EXPECT_EQ(texts[5], QStringLiteral("-"));
    ASSERT_EQ(dlg.sysCommands.size(), 1u);
    EXPECT_EQ(dlg.sysCommands[0], kAppCommand);
}

TEST_F(LayerTest, RightClickOpensTheMenuOnlyWhereNoControlIs) {
    QWidget* w = dlg.impl()->widget;
    // Three pixels in from the lower right corner; the next line makes sure no control lies there.
    const QPoint empty(w->width() - 3, w->height() - 3);
    ASSERT_EQ(w->childAt(empty), nullptr);
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, empty, w->mapToGlobal(empty));
    EXPECT_FALSE(ChooseFromPopup(w, &onEmpty, SC_MOVE).isEmpty());
    const QPoint onFrame = Control(kFrame)->geometry().center();
    QContextMenuEvent onControl(QContextMenuEvent::Mouse, onFrame, w->mapToGlobal(onFrame));
    // The event is sent to the dialog itself with a position over the frame, so the position alone
    // must keep the menu shut.
    EXPECT_TRUE(ChooseFromPopup(w, &onControl, SC_MOVE).isEmpty());
    // Same position, but asked for by key; the menu must open, since the pointer's place says
    // nothing then.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, onFrame, w->mapToGlobal(onFrame));
    EXPECT_FALSE(ChooseFromPopup(w, &byKey, SC_MOVE).isEmpty());
}

TEST_F(LayerTest, HelpKeyGoesPastTheWindowToTheApplicationsTable) {
    // The application object is shared by all tests, so only the rise in its count is compared.
    const int before = AfxGetApp()->HelpRequests();
    QTest::keyClick(Control(kSorted), Qt::Key_F1);
    EXPECT_EQ(AfxGetApp()->HelpRequests(), before + 1);
    // The command sent directly must end in the same table as the key did.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_HELP), 0), 0);
    EXPECT_EQ(AfxGetApp()->HelpRequests(), before + 2);
    EXPECT_TRUE(dlg.impl()->widget->isVisible());
}

TEST_F(LayerTest, CommandNoTableNamesGoesToTheDefault) {
    // No table names 4321, so it falls through to the default, which answers 0; IDCANCEL below
    // takes the same way and closes the dialog.
    EXPECT_EQ(dlg.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(4321), 0), 0), 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
    EXPECT_FALSE(dlg.impl()->widget->isVisible());
}

TEST(LayerModal, OwnerTakesNoInputWhileTheBoxRunsAndComesBackAfter) {
    winplat::RegisterResources(&Module());
    LayerDlg owner;
    ASSERT_TRUE(owner.Create(kDialog));
    LayerDlg box;
    // This and the click count start at values that fail the checks, so a timer that never ran is
    // noticed.
    bool ownerEnabledInside = true;
    int clicksInside = -1;
    // DoModal returns only when the box ends, so the checks wait in a timer that runs inside its
    // loop and ends the box as its last step.
    QTimer::singleShot(0, [&] {
        ownerEnabledInside = owner.IsWindowEnabled();
        // Sent to the owner's radio button, whose handler would raise clicksB if input still got
        // through.
        QTest::mouseClick(owner.impl()->child(kRadioB)->widget, Qt::LeftButton);
        clicksInside = owner.clicksB;
        box.EndDialog(IDOK);
    });
    // The box finds its owner through the application's main window. It is reset after the run
    // because owner is local to this test.
    AfxGetApp()->m_pMainWnd = &owner;
    const INT_PTR result = box.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(clicksInside, 0);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // The box's window is gone once DoModal returns, though the object lives on.
    EXPECT_FALSE(box.IsAttached());
}

// Counts the times a window is shown.
struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        // Adds 1 for a Show event and 0 for others; returning false lets the event go on to the
        // window.
        shows += e->type() == QEvent::Show;
        return false;
    }
};

// Ends itself inside OnInitDialog, before its modal loop can have shown it, and notes what it saw
// of its owner at that moment.
class EndsWhileStarting : public CDialog {
public:
    EndsWhileStarting() : CDialog(kDialog) {}
    ShowCounter counter;
    bool ownerEnabledAtStart = true;

    BOOL OnInitDialog() override {
        // The window exists by now but is not yet shown, so no Show event can slip past the
        // counter.
        impl()->widget->installEventFilter(&counter);
        if (CWnd* owner = AfxGetMainWnd()) ownerEnabledAtStart = owner->IsWindowEnabled();
        EndDialog(IDCANCEL);
        return TRUE;
    }
};

TEST(LayerModal, DialogEndedWhileStartingIsNeverShownAndFindsItsOwnerDisabled) {
    winplat::RegisterResources(&Module());
    LayerDlg owner;
    ASSERT_TRUE(owner.Create(kDialog));
    AfxGetApp()->m_pMainWnd = &owner;
    EndsWhileStarting box;
    const INT_PTR result = box.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(box.counter.shows, 0);
    // The owner must be disabled before OnInitDialog runs, not only once the box appears, and
    // enabled again although the box never appeared.
    EXPECT_FALSE(box.ownerEnabledAtStart);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(LayerModal, MissingTemplateGivesMinusOne) {
    winplat::RegisterResources(&Module());
    // The registered module has no dialog 999, so DoModal must return -1 at once instead of
    // running a loop.
    CDialog missing(999);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(LayerStrings, LoadStringFindsRegisteredTextsOnly) {
    winplat::RegisterResources(&Module());
    CString s;
    EXPECT_TRUE(s.LoadString(kString));
    EXPECT_EQ(s, "seven");
    EXPECT_FALSE(s.LoadString(kString + 1));
    // A failed load empties the string; it does not keep the "seven" from before.
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
}  // namespace layertest

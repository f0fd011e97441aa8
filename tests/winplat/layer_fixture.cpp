/*
 * Supplies what the layer tests run on: the dialog's message routing, its template and string
 * built in memory, an application object and the main function. The template is built once and
 * handed out by reference for registration. main starts the toolkit before any test runs and keeps
 * it until the last has ended.
 */
#include "tests/winplat/layer_fixture.h"

#include "tests/support/sjis.h"
#include "winplat/qt/start.h"

namespace layertest {

BEGIN_MESSAGE_MAP(LayerDlg, CDialog)
ON_CBN_SELCHANGE(kSorted, OnSelchange)
ON_BN_CLICKED(kRadioB, OnClickB)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_DROPFILES()
END_MESSAGE_MAP()

namespace {

// Positions and sizes are in dialog units, which the layer turns into pixels by the font named
// here, so changing the font or its size moves every control.
winplat::ResourceModule Build() {
    using winplat::ControlClass;
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    winplat::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
              DS_SETFONT;
    t.exStyle = WS_EX_ACCEPTFILES;
    t.cx = 200;
    t.cy = 150;
    t.title = "Layer";
    t.pointSize = 9;
    t.face = testsupport::sjis("ＭＳ ゴシック");
    // The order counts. WS_GROUP on A opens a radio group that B and C continue past the label
    // between them, and WS_GROUP on D opens the next. The sorted and unsorted lists also differ in
    // CBS_NOINTEGRALHEIGHT, which the dropped height test relies on.
    t.items = {
        {ControlClass::Button, "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 5, 50, 14},
        {ControlClass::ComboBox, "", kSorted, kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 5,
         5, 60, 80},
        {ControlClass::ComboBox, "", kUnsorted,
         kChild | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_TABSTOP, 70, 5, 60, 80},
        {ControlClass::Button, "A", kRadioA, kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP,
         5, 25, 20, 12},
        {ControlClass::Static, "between", kPlainLabel, kChild | SS_LEFT, 28, 25, 20, 8},
        {ControlClass::Button, "B", kRadioB, kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE, 50, 25, 20,
         12},
        {ControlClass::Button, "C", kRadioC, kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE, 75, 25, 20,
         12},
        {ControlClass::Button, "D", kRadioOther, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 100, 25,
         20, 12},
        {ControlClass::Static, "", kFrame, kChild | SS_WHITERECT | SS_SUNKEN | WS_BORDER, 5, 45,
         120, 60},
        {ControlClass::Static, "A&&B", kPrefixed, kChild | SS_LEFT | WS_GROUP, 5, 110, 40, 8},
        {ControlClass::Static, "A&&B", kNoPrefix, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 50,
         110, 40, 8},
        {ControlClass::Static, "&Open", kAccessKey, kChild | SS_LEFT | WS_GROUP, 95, 110, 40, 8},
        {ControlClass::Button, "Kind", kGroupBox, kChild | BS_GROUPBOX, 140, 25, 50, 30},
    };
    winplat::ResourceModule m;
    m.dialogs[kDialog] = t;
    m.strings[kString] = "seven";
    return m;
}

}  // namespace

const winplat::ResourceModule& Module() {
    // Built on first use and kept to the program's end, so its address can be registered again by
    // each test.
    static const winplat::ResourceModule module = Build();
    return module;
}

}  // namespace layertest

// An application whose table sends the help command to the default handler.
class TestApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

TestApp testApp;

int main(int argc, char** argv) {
    // Must outlive RUN_ALL_TESTS, since the tests create widgets and fonts.
    const winplat::Toolkit toolkit({argv[0], winplat::Screen::OffscreenUnlessNamed, true});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Describes the program's dialogs, menu string and icon as plain data built in code. Two functions
 * fill one dialog template each, Build joins them with the rest under the numbers of
 * res/resource.h, and ProgramResources keeps the single result. Controls are told apart by those
 * same numbers, so a control and the code that addresses it must use the same constant.
 */
#include "res/quillora_res.h"

#include "res/quillora_icon_16.xpm"
#include "res/quillora_icon_32.xpm"
#include "res/resource.h"
#include "res/version.h"
#include "winplat/base/winuser.h"

namespace quillora {

namespace {

using winplat::ControlClass;
using winplat::DialogItem;
using winplat::DialogTemplate;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// WS_GROUP makes each label start a new group. In the main dialog this also ends the group of the
// two radio buttons, since the label after them carries it.
constexpr DWORD kLabel = kChild | SS_LEFT | WS_GROUP;

DialogTemplate MainTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME |
              DS_SETFONT;
    // WS_EX_ACCEPTFILES lets the window take dropped files, which the hint at the bottom of the
    // dialog asks the user to do.
    t.exStyle = WS_EX_APPWINDOW | WS_EX_ACCEPTFILES;
    t.x = 0;
    t.y = 0;
    t.cx = 477;
    t.cy = 259;
    t.title = "Nurvo Quillora";
    // Positions and sizes are in dialog units, which Windows derives from the font: another size
    // or face rescales the whole layout.
    t.pointSize = 9;
    t.face = "ＭＳ ゴシック";
    // The order of the items is also the tab order. The second radio button has no WS_GROUP and so
    // shares the group of the first, which makes them exclude each other. The height of the
    // drop-down list, 155, includes its opened part, and CBS_SORT means that an entry's index need
    // not be the order of adding. "&&" shows as a single ampersand.
    t.items = {
        {ControlClass::Button, "閉じる", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 410, 15, 60,
         25},
        {ControlClass::ComboBox, "", IDC_RACE_LIST,
         kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 40, 5, 145, 155},
        {ControlClass::Static, "ﾚｰｽ選択:", IDC_STATIC, kLabel, 5, 10, 29, 8},
        {ControlClass::Static, "ｵｯｽﾞ種類:", IDC_STATIC, kLabel, 5, 30, 37, 8},
        {ControlClass::Static, "", IDC_ODDS_KIND, kLabel, 45, 30, 45, 8},
        {ControlClass::Static, "ｵｯｽﾞ発表時刻:", IDC_STATIC, kLabel, 94, 30, 53, 8},
        {ControlClass::Static, "", IDC_ODDS_TIME, kLabel, 150, 30, 25, 8},
        {ControlClass::Static, "登録頭数:", IDC_STATIC, kLabel, 180, 30, 37, 8},
        {ControlClass::Static, "", IDC_ENTRIES, kLabel, 220, 30, 20, 8},
        {ControlClass::Static, "取消頭数:", IDC_STATIC, kLabel, 250, 30, 37, 8},
        {ControlClass::Static, "", IDC_SCRATCHED, kLabel, 290, 30, 20, 8},
        {ControlClass::Static, "ｵｯｽﾞﾃﾞｰﾀﾌｧｲﾙは、解凍してからﾄﾞﾗｯｸﾞ&&ﾄﾞﾛｯﾌﾟしてください。",
         IDC_STATIC, kLabel, 126, 247, 225, 10},
        {ControlClass::Static, "", IDC_ODDS_GRID, kChild | SS_WHITERECT | SS_SUNKEN | WS_BORDER, 5,
         45, 465, 195},
        {ControlClass::Button, "連勝の種類", IDC_STATIC, kChild | BS_GROUPBOX, 315, 10, 75, 30},
        {ControlClass::Button, "枠連", IDC_BRACKET,
         kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP, 320, 20, 32, 15},
        {ControlClass::Button, "馬連", IDC_HORSE, kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE, 355,
         20, 32, 15},
        {ControlClass::Static, "ﾃﾞｰﾀ作成日:", IDC_STATIC, kLabel, 195, 10, 45, 8},
        {ControlClass::Static, "", IDC_CREATED, kLabel, 245, 10, 45, 8},
    };
    return t;
}

DialogTemplate AboutTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 217;
    t.cy = 55;
    t.title = "ﾊﾞｰｼﾞｮﾝ情報 Quillora";
    t.pointSize = 9;
    t.face = "ＭＳ Ｐゴシック";
    // The text of the SS_ICON control is the number of IDR_MAINFRAME, so the two must change
    // together. SS_NOPREFIX keeps an ampersand in the version text from turning into an underline.
    t.items = {
        {ControlClass::Static, "128", IDC_STATIC, kChild | SS_ICON, 11, 17, 20, 20},
        {ControlClass::Static, std::string("Quillora Version ") + kVersionText, IDC_STATIC,
         kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP, 40, 10, 70, 8},
        {ControlClass::Static, "(C) 2026 The Quillora developers", IDC_STATIC,
         kChild | SS_LEFT | WS_GROUP, 40, 25, 123, 8},
        {ControlClass::Button, "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 178,
         7, 32, 14},
        // The project's home, where its bug tracker is; the whole tracker's
        // address does not fit the line (the README gives it).
        {ControlClass::Static, "github.com/quillora", IDC_STATIC, kChild | SS_LEFT | WS_GROUP, 100,
         40, 71, 8},
    };
    return t;
}

winplat::ResourceModule Build() {
    winplat::ResourceModule m;
    m.version = {kFileVersion, kFileVersion, kInternalName, kDesktopId};
    m.dialogs[IDD_MAIN] = MainTemplate();
    m.dialogs[IDD_ABOUTBOX] = AboutTemplate();
    m.strings[IDS_ABOUTBOX] = "ﾊﾞｰｼﾞｮﾝ情報(Quillora) (&A)...";
    // Only the pointers to the XPM lines are copied; the text stays in the included arrays.
    m.icons[IDR_MAINFRAME] = {
        {32, std::vector<const char*>(std::begin(quillora_icon_32), std::end(quillora_icon_32))},
        {16, std::vector<const char*>(std::begin(quillora_icon_16), std::end(quillora_icon_16))},
    };
    return m;
}

}  // namespace

// The module is built on the first call, and the language makes that first call safe across
// threads. Later calls return the same object, so references to it may be kept.
const winplat::ResourceModule& ProgramResources() {
    static const winplat::ResourceModule module = Build();
    return module;
}

}  // namespace quillora

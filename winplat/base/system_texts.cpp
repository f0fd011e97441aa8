/*
 * Gives the Japanese captions of the window-menu commands, where & marks the access key and a tab
 * sets off the shortcut; any other command gets an empty text.
 */
#include "winplat/base/resource.h"
#include "winplat/base/winuser.h"

namespace winplat {

LPCTSTR SystemMenuText(UINT command) {
    // Matches exact values, so the low four bits of a WM_SYSCOMMAND wParam must be masked off
    // first.
    switch (command) {
        case SC_RESTORE:
            return "元のサイズに戻す(&R)";
        case SC_MOVE:
            return "移動(&M)";
        case SC_SIZE:
            return "サイズ変更(&S)";
        case SC_MINIMIZE:
            return "最小化(&N)";
        case SC_MAXIMIZE:
            return "最大化(&X)";
        case SC_CLOSE:
            return "閉じる(&C)\tAlt+F4";
        default:
            return "";
    }
}

}  // namespace winplat

/*
 * Keeps a menu as a plain list of flags, command ids and CP932 text, with no Qt object behind it.
 * A dialog's system menu is such a list: refreshSystemMenu fills it on first use and sets its
 * greying anew from the window's state on each call. showSystemMenu refreshes it, copies it into a
 * short-lived QMenu and sends the chosen id to the dialog's object as WM_SYSCOMMAND.
 */
#include <QAction>
#include <QMenu>

#include "qt_private.h"

namespace winplat {

struct MenuItem {
    UINT flags;
    UINT id;
    std::string text;  // CP932
};

struct MenuImpl {
    std::vector<MenuItem> items;

    // The pointer leads into the vector, so it holds only until the next AppendMenu. A search by
    // id passes over separators, which are stored with id 0 and would otherwise answer for it.
    const MenuItem* find(UINT nID, UINT nFlags) const {
        if (nFlags & MF_BYPOSITION) return nID < items.size() ? &items[nID] : nullptr;
        for (const MenuItem& it : items)
            if (!(it.flags & MF_SEPARATOR) && it.id == nID) return &it;
        return nullptr;
    }
};

}  // namespace winplat

CMenu::CMenu() : m_pImpl(new winplat::MenuImpl) {}
CMenu::~CMenu() { delete m_pImpl; }

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    winplat::MenuItem item{nFlags, UINT(nIDNewItem), lpszNewItem ? lpszNewItem : ""};
    if (nFlags & MF_SEPARATOR) {
        item.id = 0;
        item.text.clear();
    }
    m_pImpl->items.push_back(std::move(item));
    return TRUE;
}

BOOL CMenu::EnableMenuItem(UINT nIDItem, UINT nEnable) {
    auto* item = const_cast<winplat::MenuItem*>(m_pImpl->find(nIDItem, nEnable & MF_BYPOSITION));
    if (!item) return -1;
    const UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both grey bits are replaced and the other flags kept. MF_ENABLED is 0, so passing it clears
    // them: an item with MF_GRAYED (1) ends with 0, and the call returns 1, the state before.
    item->flags =
        (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return BOOL(old);
}

int CMenu::GetMenuItemCount() const { return int(m_pImpl->items.size()); }

UINT CMenu::GetMenuItemID(int nPos) const {
    if (nPos < 0 || std::size_t(nPos) >= m_pImpl->items.size()) return UINT(-1);
    return m_pImpl->items[std::size_t(nPos)].id;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    const winplat::MenuItem* item = m_pImpl->find(nID, nFlags);
    return item ? (item->flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) : UINT(-1);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    const winplat::MenuItem* item = m_pImpl->find(nIDItem, nFlags);
    rString = item ? CString(item->text) : CString();
    return rString.GetLength();
}

namespace winplat {

void refreshSystemMenu(WndImpl* dialog) {
    // Filled once and then kept, so items the program appended and pointers handed out by
    // GetSystemMenu stay good across refreshes.
    if (!dialog->sysMenu) {
        dialog->sysMenu = std::make_unique<CMenu>();
        for (UINT id : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
            dialog->sysMenu->AppendMenu(MF_STRING, id, SystemMenuText(id));
        dialog->sysMenu->AppendMenu(MF_SEPARATOR);
        dialog->sysMenu->AppendMenu(MF_STRING, SC_CLOSE, SystemMenuText(SC_CLOSE));
    }
    const bool iconic = dialog->widget && dialog->widget->isMinimized();
    const bool maximized = dialog->widget && dialog->widget->isMaximized();
    auto state = [](bool usable) { return usable ? MF_ENABLED : MF_GRAYED; };
    CMenu& m = *dialog->sysMenu;
    // In a maximized window Restore is usable, Move, Size and Maximize are greyed, and Minimize
    // follows WS_MINIMIZEBOX. Close is not touched here, so a greying the program gave it stays.
    m.EnableMenuItem(SC_RESTORE, state(iconic || maximized));
    m.EnableMenuItem(SC_MOVE, state(!iconic && !maximized));
    m.EnableMenuItem(SC_SIZE, state((dialog->style & WS_THICKFRAME) && !iconic && !maximized));
    m.EnableMenuItem(SC_MINIMIZE, state((dialog->style & WS_MINIMIZEBOX) && !iconic));
    m.EnableMenuItem(SC_MAXIMIZE, state((dialog->style & WS_MAXIMIZEBOX) && !maximized));
}

void showSystemMenu(WndImpl* dialog, const QPoint& globalPos) {
    if (!dialog->widget || !(dialog->style & WS_SYSMENU)) return;
    refreshSystemMenu(dialog);
    QMenu popup(dialog->widget);
    popup.setObjectName(QStringLiteral("winplat_sysmenu"));
    for (const MenuItem& item : dialog->sysMenu->impl()->items) {
        if (item.flags & MF_SEPARATOR) {
            popup.addSeparator();
            continue;
        }
        QAction* a = popup.addAction(cp932ToUnicode(item.text));
        a->setData(item.id);
        a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
    QAction* chosen = nullptr;
    QObject::connect(&popup, &QMenu::triggered, &popup, [&chosen](QAction* a) { chosen = a; });
    if (QAction* returned = popup.exec(globalPos)) chosen = returned;
    // exec runs an event loop of its own, in which the object may be unbound or destruction begin,
    // so both are tested after it. The action belongs to popup, which still lives here.
    if (chosen && dialog->wnd && !dialog->destroying)
        dialog->wnd->SendMessage(WM_SYSCOMMAND, WPARAM(chosen->data().toUInt()), 0);
}

}  // namespace winplat

/*
 * Runs a dialog built from a template, modeless through Create or modal through DoModal, and moves
 * values between its controls and the program's variables. Both ways build the window and then
 * call OnInitDialog; DoModal adds a nested event loop. EndDialog reaches that loop through the
 * window record, where the result, the ended flag and the loop pointer are kept. Closing by
 * WM_CLOSE or the system menu becomes an IDCANCEL command, so it ends in the same handler as that
 * button.
 */
#include <QEventLoop>
#include <QWindow>
#include <algorithm>

#include "ui/platform/qt_private.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_pImpl) winplat::destroyDialogWindow(m_pImpl);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_pImpl) return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    winplat::WndImpl* impl = winplat::createDialogWindow(this, nIDTemplate, pParentWnd);
    if (!impl) return FALSE;
    // TRUE asks for the default focus, the first enabled tab stop in child order. An override that
    // sets the focus itself returns FALSE to keep it.
    if (OnInitDialog()) {
        for (auto& c : impl->children) {
            if ((c->style & WS_TABSTOP) && c->widget->isEnabled()) {
                c->widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    if (impl->style & WS_VISIBLE) impl->widget->show();
    return TRUE;
}

INT_PTR CDialog::DoModal() {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // The main window may be this very dialog, which must not disable itself, and an owner without
    // a window has nothing to disable.
    if (owner == this || (owner && !owner->impl())) owner = nullptr;
    if (!Create(m_nIDTemplate, owner)) return -1;
    winplat::WndImpl* impl = m_pImpl;
    // Remembered so that an owner already disabled before the call stays disabled after it.
    const BOOL ownerWasEnabled = owner ? owner->IsWindowEnabled() : FALSE;
    if (owner) {
        owner->EnableWindow(FALSE);
        impl->widget->setWindowModality(Qt::ApplicationModal);
    }
    impl->widget->show();
    impl->widget->activateWindow();
    // OnInitDialog may already have called EndDialog. No loop existed then to leave, so one
    // started now would wait for an end that has already come.
    if (!impl->ended) {
        QEventLoop loop;
        impl->loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        impl->loop = nullptr;
    }
    // Read before the window is destroyed, since the result lives in its record.
    const int result = impl->result;
    winplat::destroyDialogWindow(impl);
    // The owner may have lost its window while the loop ran, so it is looked up again.
    if (owner && owner->impl()) {
        owner->EnableWindow(ownerWasEnabled);
        owner->impl()->widget->activateWindow();
    }
    return result;
}

// Leaves the window in existence: a modal one is destroyed by DoModal once its loop returns, any
// other is only hidden.
void CDialog::EndDialog(int nResult) {
    if (!m_pImpl) return;
    m_pImpl->result = nResult;
    m_pImpl->ended = true;
    if (m_pImpl->loop)
        m_pImpl->loop->exit(nResult);
    else
        m_pImpl->widget->hide();
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_pImpl) return 0;
    QWidget* w = m_pImpl->widget;
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
        return 0;
    }
    if (message == WM_SYSCOMMAND) {
        winplat::refreshSystemMenu(m_pImpl);
        // The system uses the low four bits of a WM_SYSCOMMAND wParam itself: 0xF012 becomes
        // 0xF010, which is SC_MOVE.
        const UINT cmd = UINT(wParam) & 0xFFF0;
        if (m_pImpl->sysMenu->GetMenuState(cmd, MF_BYCOMMAND) & MF_GRAYED) return 0;
        switch (cmd) {
            case SC_CLOSE:
                SendMessage(WM_CLOSE);
                break;
            case SC_MINIMIZE:
                w->showMinimized();
                break;
            case SC_MAXIMIZE:
                w->showMaximized();
                break;
            case SC_RESTORE:
                w->showNormal();
                break;
            case SC_MOVE:
                // A widget has no window handle until its native window is created.
                if (w->windowHandle()) w->windowHandle()->startSystemMove();
                break;
            case SC_SIZE:
                if (w->windowHandle())
                    w->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
                break;
            default:
                break;
        }
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // An attached control is left alone, so repeated UpdateData calls attach it just once.
    if (rControl.IsAttached() || !pDX->m_pDlgWnd || !pDX->m_pDlgWnd->impl()) return;
    if (winplat::WndImpl* c = pDX->m_pDlgWnd->impl()->child(nIDC)) rControl.AttachImpl(c);
}

// Exchanges the index of the checked button within the group that starts at nIDC, counted from 0;
// saving gives -1 when none is checked. With the second of three buttons checked, value becomes 1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    winplat::WndImpl* dlg = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->impl() : nullptr;
    if (!dlg) return;
    auto& cs = dlg->children;
    auto it = std::find_if(cs.begin(), cs.end(), [&](auto& c) { return c->id == nIDC; });
    if (it == cs.end()) return;
    if (pDX->m_bSaveAndValidate) value = -1;
    int number = 0;
    for (auto c = it; c != cs.end(); ++c) {
        // The first button usually carries WS_GROUP itself, so only a later one ends the group.
        if (c != it && ((*c)->style & WS_GROUP)) break;
        // Other controls inside the group take no number.
        if ((*c)->kind != winplat::Kind::Radio) continue;
        auto* b = static_cast<QPushButton*>((*c)->widget);
        if (pDX->m_bSaveAndValidate) {
            if (b->isChecked()) value = number;
        } else {
            b->setChecked(number == value);
        }
        ++number;
    }
}

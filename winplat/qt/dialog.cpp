/*
 * Runs a dialog from template to result and copies values between its controls and the program's
 * variables. Create and DoModal share one creation path. DoModal then waits in a nested event loop
 * until EndDialog has stored a result and stopped it, and destroys the window before returning. A
 * system close command passes through WM_CLOSE and an IDCANCEL command, so it ends in OnCancel
 * like the Cancel button.
 */
#include <QEventLoop>
#include <QWindow>
#include <algorithm>

#include "qt_private.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_pImpl) winplat::destroyDialogWindow(m_pImpl);
}

namespace {

// Makes the dialog's window and initialises it. A modal dialog is shown and
// active whatever its template's style, and while it runs its owner's windows
// take no input. A dialog ended while it started is never shown.
bool createAndInit(CDialog* dlg, UINT templateId, CWnd* owner, bool modal) {
    winplat::WndImpl* impl = winplat::createDialogWindow(dlg, templateId, owner);
    if (!impl) return false;
    // Set while the window is still hidden, since Qt ignores a change of modality on a visible
    // one.
    if (modal && owner) impl->widget->setWindowModality(Qt::ApplicationModal);
    // TRUE lets the first enabled tab stop in template order take the focus; FALSE leaves it where
    // the handler put it.
    if (dlg->OnInitDialog()) {
        for (auto& c : impl->children) {
            if ((c->style & WS_TABSTOP) && c->widget->isEnabled()) {
                c->widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // Still a success: DoModal must go on to read the result and destroy the window, where false
    // would make it return -1.
    if (impl->ended) return true;
    if (modal || (impl->style & WS_VISIBLE)) impl->widget->show();
    if (modal) impl->widget->activateWindow();
    return true;
}

}  // namespace

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_pImpl) return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    return createAndInit(this, nIDTemplate, pParentWnd, false);
}

INT_PTR CDialog::DoModal() {
    if (m_pImpl) return -1;
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // The main window may be this very dialog, which must not be disabled as its own owner.
    if (owner == this || (owner && !owner->impl())) owner = nullptr;
    // The owner is disabled before the dialog starts, as the dialog's
    // initialisation may already look at it.
    const BOOL ownerWasEnabled = owner ? owner->IsWindowEnabled() : FALSE;
    if (owner) owner->EnableWindow(FALSE);
    if (!createAndInit(this, m_nIDTemplate, owner, true)) {
        if (owner) owner->EnableWindow(ownerWasEnabled);
        return -1;
    }
    winplat::WndImpl* impl = m_pImpl;
    // A dialog ended during initialisation had no loop to stop, so entering one now would wait for
    // an end already past.
    if (!impl->ended) {
        QEventLoop loop;
        impl->loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        impl->loop = nullptr;
    }
    // Read before the destruction below frees impl.
    const int result = impl->result;
    winplat::destroyDialogWindow(impl);
    // Checked again, as the owner's window may have gone while the loop ran.
    if (owner && owner->impl()) {
        owner->EnableWindow(ownerWasEnabled);
        owner->impl()->widget->activateWindow();
    }
    return result;
}

void CDialog::EndDialog(int nResult) {
    if (!m_pImpl) return;
    m_pImpl->result = nResult;
    m_pImpl->ended = true;
    // Stopping the loop leaves the window to DoModal, so the handler calling this still has it;
    // without a loop the window is only hidden.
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
        // The low four bits are not part of the command: 0xF063 becomes 0xF060, SC_CLOSE.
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
    if (rControl.IsAttached() || !pDX->m_pDlgWnd || !pDX->m_pDlgWnd->impl()) return;
    if (winplat::WndImpl* c = pDX->m_pDlgWnd->impl()->child(nIDC)) rControl.AttachImpl(c);
}

// The value is a zero-based position among the group's radio buttons, -1 when none is checked.
// With radio, label, radio, the label is not counted, so checking the last gives 1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    winplat::WndImpl* dlg = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->impl() : nullptr;
    if (!dlg) return;
    auto& cs = dlg->children;
    auto it = std::find_if(cs.begin(), cs.end(), [&](auto& c) { return c->id == nIDC; });
    if (it == cs.end()) return;
    if (pDX->m_bSaveAndValidate) value = -1;
    int number = 0;
    for (auto c = it; c != cs.end(); ++c) {
        // The first button normally carries WS_GROUP itself; only a later one starts the next
        // group.
        if (c != it && ((*c)->style & WS_GROUP)) break;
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

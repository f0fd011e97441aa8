/*
 * Carries the program's window objects on Qt widgets, with the state of each window in a WndImpl
 * that object and window reach from both sides. A message is a direct call: SendMessage enters
 * WindowProc, which tries the object's message maps, then for commands the application, and last
 * DefWindowProc, which ends in defaultProc. Repainting is gathered by Invalidate as a pending
 * region and served by dispatchPaint, which sends WM_PAINT and then erases what is still pending
 * from the retained surface. The plain window calls do nothing or give an empty answer while no
 * window is attached.
 */
#include <QGroupBox>
#include <QPainter>
#include <QtMath>

#include "qt_private.h"

// For WM_COMMAND the high word of wParam is the notification code and the low word the id; both
// must match an entry. Other messages match by number alone. When no entry fits, *result is left
// as it was.
bool CCmdTarget::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const UINT code = message == WM_COMMAND ? HIWORD(wParam) : 0;
    const UINT id = message == WM_COMMAND ? LOWORD(wParam) : 0;
    // Maps are walked from the most derived class to the base and the first match ends the search,
    // so a derived handler hides a base one for the same message.
    for (const winplat::MessageMap* map = GetMessageMap(); map;
         map = map->base ? map->base() : nullptr) {
        for (const winplat::MessageMapEntry* e = map->entries; e->thunk; ++e) {
            if (e->message != message) continue;
            if (message == WM_COMMAND && (e->code != code || e->id != id)) continue;
            *result = e->thunk(this, wParam, lParam);
            return true;
        }
    }
    return false;
}

const winplat::MessageMap* CCmdTarget::GetThisMessageMap() {
    // The root of each chain: no entries but the terminator, and a null base that stops the walk
    // in RouteMessage.
    static const winplat::MessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static const winplat::MessageMap map = {nullptr, entries};
    return &map;
}

const winplat::MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::CWnd() = default;

CWnd::~CWnd() { DetachImpl(); }

void CWnd::AttachImpl(winplat::WndImpl* impl) {
    m_pImpl = impl;
    if (impl) impl->wnd = this;
}

void CWnd::DetachImpl() {
    if (m_pImpl && m_pImpl->wnd == this) m_pImpl->wnd = nullptr;
    m_pImpl = nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers may send further messages to the same object before calling Default. Saving and
    // restoring m_current lets Default see the message of its own handler again once the inner one
    // has returned.
    const CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!RouteMessage(message, wParam, lParam, &result)) {
        // Commands no window handles go on to the application.
        CWinApp* app = AfxGetApp();
        if (!(message == WM_COMMAND && app && app->RouteMessage(message, wParam, lParam, &result)))
            result = DefWindowProc(message, wParam, lParam);
    }
    m_current = saved;
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_pImpl ? winplat::defaultProc(m_pImpl, message, wParam, lParam) : 0;
}

LRESULT CWnd::Default() {
    // Goes straight to DefWindowProc; sending the message again would route it back into the
    // handler that is calling.
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

void CWnd::GetClientRect(CRect* lpRect) const {
    if (!lpRect) return;
    *lpRect = CRect{};
    if (!m_pImpl) return;
    const QRect r = m_pImpl->clientRect();
    *lpRect = CRect{0, 0, r.width(), r.height()};
}

void CWnd::SetWindowText(LPCTSTR lpszString) {
    if (!m_pImpl) return;
    // The text is kept as given, with its ampersands, and GetWindowText returns it so; only what
    // the widget shows is altered below.
    m_pImpl->text = lpszString ? lpszString : "";
    const QString text = winplat::cp932ToUnicode(m_pImpl->text);
    switch (m_pImpl->kind) {
        case winplat::Kind::Dialog:
            m_pImpl->widget->setWindowTitle(text);
            break;
        case winplat::Kind::StaticText: {
            QString shown = text;
            if (!(m_pImpl->style & SS_NOPREFIX)) {
                // "&&" shows one "&"; a single "&" marks the access key.
                shown.clear();
                for (qsizetype i = 0; i < text.size(); ++i) {
                    // An ampersand with a character after it is skipped and that character taken
                    // as it is, and one at the very end is dropped: "R&&D &x&" shows as "R&D x".
                    if (text[i] == u'&' && i + 1 < text.size())
                        ++i;
                    else if (text[i] == u'&')
                        continue;
                    shown += text[i];
                }
            }
            static_cast<QLabel*>(m_pImpl->widget)->setText(shown);
            break;
        }
        case winplat::Kind::PushButton:
        case winplat::Kind::Radio:
            // The cast is unchecked, so the widgets of both kinds must derive from QPushButton,
            // radio buttons included.
            static_cast<QPushButton*>(m_pImpl->widget)->setText(text);
            break;
        case winplat::Kind::GroupBox:
            static_cast<QGroupBox*>(m_pImpl->widget)->setTitle(text);
            break;
        default:
            if (m_pImpl->widget) m_pImpl->widget->update();
            break;
    }
}

void CWnd::GetWindowText(CString& rString) const {
    if (!m_pImpl) {
        rString.Empty();
        return;
    }
    // The text of a combo box is that of its selected entry, not the text field. curSel is -1 for
    // no selection and must otherwise stay below the number of entries.
    if (m_pImpl->kind == winplat::Kind::ComboBox) {
        const int sel = m_pImpl->curSel;
        rString = sel >= 0 ? CString(m_pImpl->entries[std::size_t(sel)].text) : CString();
        return;
    }
    rString = CString(m_pImpl->text);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    if (!m_pImpl) return nullptr;
    winplat::WndImpl* c = m_pImpl->child(nID);
    return c ? c->cwnd() : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_pImpl ? m_pImpl->id : 0; }

CMenu* CWnd::GetSystemMenu(BOOL /*bRevert*/) {
    if (!m_pImpl || m_pImpl->kind != winplat::Kind::Dialog || !(m_pImpl->style & WS_SYSMENU))
        return nullptr;
    winplat::refreshSystemMenu(m_pImpl);
    return m_pImpl->sysMenu.get();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    // Sent as a message so that a handler of the window can take part; the default handling stores
    // the icon and returns the one it replaces.
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    if (!m_pImpl) return nullptr;
    return bBigIcon ? m_pImpl->bigIcon : m_pImpl->smallIcon;
}

BOOL CWnd::IsIconic() const { return m_pImpl && m_pImpl->widget && m_pImpl->widget->isMinimized(); }

BOOL CWnd::IsWindowEnabled() const {
    return m_pImpl && m_pImpl->enabled && m_pImpl->widget && m_pImpl->widget->isEnabled();
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    if (!m_pImpl) return FALSE;
    const bool wasDisabled = !m_pImpl->enabled;
    m_pImpl->enabled = bEnable;
    // A dialog changes only its flag, not its widget; notifyParent reads that flag and holds back
    // the commands of its controls while it is off.
    if (m_pImpl->kind != winplat::Kind::Dialog && m_pImpl->widget)
        m_pImpl->widget->setEnabled(bEnable);
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    if (!m_pImpl || !m_pImpl->widget) return FALSE;
    QWidget* w = m_pImpl->widget;
    const bool was = w->isVisible();
    switch (nCmdShow) {
        case SW_HIDE:
            w->hide();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            w->showMinimized();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            w->showNormal();
            break;
        default:
            w->show();
            break;
    }
    return was;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    if (!m_pImpl || !m_pImpl->widget) return;
    QWidget* w = m_pImpl->widget;
    // A top-level window gets a fixed size, which takes resizing away from the user; a control is
    // placed relative to its parent widget.
    if (w->isWindow()) {
        w->move(x, y);
        w->setFixedSize(nWidth, nHeight);
    } else {
        w->setGeometry(x, y, nWidth, nHeight);
    }
    if (bRepaint) Invalidate();
}

void CWnd::DragAcceptFiles(BOOL bAccept) {
    if (!m_pImpl) return;
    if (bAccept)
        m_pImpl->exStyle |= WS_EX_ACCEPTFILES;
    else
        m_pImpl->exStyle &= ~WS_EX_ACCEPTFILES;
    if (m_pImpl->widget) m_pImpl->widget->setAcceptDrops(bAccept);
}

void CWnd::Invalidate(BOOL /*bErase*/) {
    if (!m_pImpl || !m_pImpl->widget) return;
    // Pending regions count from the client area's own corner, not the widget's. With an inset of
    // 2 on each side, a 100 x 50 widget has its client area at (2, 2), and the region added is 96
    // x 46 at (0, 0).
    m_pImpl->pending |= QRegion(QRect(QPoint(0, 0), m_pImpl->clientRect().size()));
    m_pImpl->widget->update();
    // Static frames hold drawing of the program on surfaces of their own, so they are marked along
    // with the dialog; other controls are left out.
    for (auto& c : m_pImpl->children) {
        if (c->kind != winplat::Kind::StaticFrame || !c->widget) continue;
        c->pending |= QRegion(QRect(QPoint(0, 0), c->clientRect().size()));
        c->widget->update();
    }
}

void CWnd::UpdateWindow() {
    // repaint paints before it returns, whereas the update calls in Invalidate only schedule a
    // paint and let several merge.
    if (m_pImpl && m_pImpl->widget) m_pImpl->widget->repaint();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

namespace winplat {

namespace {

// A stand-in of the control's own class, so that the usual cast of
// GetDlgItem's result to CButton or CComboBox names a real object of that class.
std::unique_ptr<CWnd> makeStandIn(Kind kind) {
    switch (kind) {
        case Kind::PushButton:
        case Kind::Radio:
        case Kind::GroupBox:
            return std::make_unique<CButton>();
        case Kind::ComboBox:
            return std::make_unique<CComboBox>();
        case Kind::StaticText:
        case Kind::StaticIcon:
        case Kind::StaticFrame:
            return std::make_unique<CStatic>();
        case Kind::Dialog:
            break;
    }
    return std::make_unique<CWnd>();
}

}  // namespace

CWnd* WndImpl::cwnd() {
    if (wnd) return wnd;
    if (!standIn) {
        standIn = makeStandIn(kind);
        standIn->AttachImpl(this);
        wnd = nullptr;  // the stand-in answers only while no object is bound
    }
    return standIn.get();
}

QRect WndImpl::clientRect() const {
    if (!widget) return QRect();
    return QRect(QPoint(0, 0), widget->size()).marginsRemoved(inset);
}

QImage& WndImpl::ensureSurface() {
    // Ends any open painter first, since the image it draws on may be replaced below.
    endPainting();
    // At least 1 x 1, because a QImage without area is null and cannot be painted on.
    const QSize size = clientRect().size().expandedTo(QSize(1, 1));
    const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
    // Rounded up so that the last partly covered pixel has room: a width of 101 at a ratio of 1.25
    // is 126.25 and takes 127 pixels.
    const QSize pixels(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
    if (surface.size() != pixels || surface.devicePixelRatio() != dpr) {
        const bool frame = kind == Kind::StaticFrame;
        // A frame's surface is its whole picture and so opaque white at first; any other is an
        // overlay and starts transparent, letting the window's own painting show through.
        QImage img(pixels, frame ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(frame ? QColor(Qt::white) : QColor(Qt::transparent));
        if (!surface.isNull()) {
            QPainter p(&img);
            // Earlier drawing is carried over from the top left corner. Each image knows its
            // ratio, so the logical size stays the same when the window moves to a screen with
            // another one.
            p.drawImage(0, 0, surface);
        }
        surface = img;
    }
    return surface;
}

void WndImpl::endPainting() {
    painter.reset();
    painterOwner = nullptr;
}

WndImpl* WndImpl::child(int childId) const {
    // Only direct children are searched, and where ids repeat the first one in the list answers.
    for (auto& c : children)
        if (c->id == childId) return c.get();
    return nullptr;
}

void WndImpl::notifyParent(UINT code) {
    CWnd* parent = dialogWnd();
    if (!parent || !dialog || dialog->destroying || !dialog->enabled) return;
    // The reverse of the split in RouteMessage: id 1001 (0x3E9) with code 1 travels as 0x000103E9.
    // No control handle is passed, so lParam is 0.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), WORD(code)), 0);
}

void paintSurface(WndImpl* impl, QPainter& painter, const QRegion& region) {
    if (impl->surface.isNull()) return;
    // The program's painter on the surface must end before the image is read. The painter passed
    // in is another one, and save and restore give it back its clip.
    impl->endPainting();
    painter.save();
    painter.setClipRegion(region);
    painter.drawImage(impl->inset.left(), impl->inset.top(), impl->surface);
    painter.restore();
}

namespace {

// The window's own painting shows again where it awaits repaint: what the
// program drew on the window itself there is erased, the controls paint
// themselves.
void eraseOverlay(WndImpl* impl) {
    if (!impl->pending.isEmpty() && !impl->surface.isNull()) {
        impl->endPainting();
        QPainter p(&impl->surface);
        // With the default mode, filling with a transparent colour would change nothing; Source
        // overwrites the pixels and so clears them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRegion(impl->pending);
        p.fillRect(impl->surface.rect(), Qt::transparent);
    }
    impl->pending = QRegion();
}

}  // namespace

void dispatchPaint(WndImpl* dialog) {
    if (!dialog || !dialog->wnd || dialog->destroying) return;
    ++dialog->paintDepth;
    dialog->wnd->SendMessage(WM_PAINT);
    --dialog->paintDepth;
    // A handler that painted without the default leaves the rest to the window.
    eraseOverlay(dialog);
}

LRESULT defaultProc(WndImpl* impl, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            eraseOverlay(impl);
            return 0;
        case WM_ICONERASEBKGND: {
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
            if (dc && impl->widget) {
                const QColor bg = impl->widget->palette().color(QPalette::Window);
                CRect rc;
                if (impl->wnd) impl->wnd->GetClientRect(&rc);
                dc->FillSolidRect(rc, RGB(BYTE(bg.red()), BYTE(bg.green()), BYTE(bg.blue())));
            }
            return 1;
        }
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lParam);
            // Any wParam other than ICON_BIG names the small icon. The slot just holds the handle:
            // the old one is returned to the caller and not freed here.
            HICON& slot = wParam == ICON_BIG ? impl->bigIcon : impl->smallIcon;
            HICON old = slot;
            slot = icon;
            if (impl->widget) {
                QIcon combined;
                if (impl->bigIcon) combined.addPixmap(impl->bigIcon->pixmap);
                if (impl->smallIcon) combined.addPixmap(impl->smallIcon->pixmap);
                impl->widget->setWindowIcon(combined);
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_QUERYDRAGICON:
            return 0;
        case WM_DROPFILES:
            return 0;
        default:
            return controlProc(impl, message, wParam, lParam);
    }
}

}  // namespace winplat

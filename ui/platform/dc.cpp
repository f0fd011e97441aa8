/*
 * Draws for the device contexts on an image retained by each window, from which the widget is then
 * refreshed. Fills, text and icons all go through drawOn, which clips the step, paints it and
 * requests the update. A CPaintDC is a CClientDC that takes over the window's pending region and
 * draws only inside it, while a plain CClientDC may draw anywhere on the surface. Colours and font
 * belong to the context, so each new one starts with black on white and the widget's font.
 */
#include <QPainter>

#include "ui/platform/qt_private.h"

struct CClientDC::Impl {
    winplat::WndImpl* wnd = nullptr;
    bool paintScope = false;
    QRegion clip;  // client coordinates; only for a paint scope
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    // Borrowed from the caller, who must keep it alive while it is selected; null means
    // defaultFont.
    CFont* font = nullptr;
    QFont defaultFont;
};

namespace {

QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

CClientDC::CClientDC(CWnd* pWnd) : CClientDC(pWnd, false) {}

CClientDC::CClientDC(CWnd* pWnd, bool paintScope) : m_pImpl(new Impl) {
    m_pImpl->paintScope = paintScope;
    // A context without a window can still be built and hold colours, but its drawing steps return
    // FALSE.
    m_pImpl->wnd = pWnd ? pWnd->impl() : nullptr;
    if (winplat::WndImpl* w = m_pImpl->wnd) {
        if (w->widget) m_pImpl->defaultFont = w->widget->font();
        m_pImpl->defaultFont.setStyleStrategy(QFont::NoAntialias);
        if (paintScope) {
            // The pending part is now served by whoever draws through this scope.
            m_pImpl->clip = w->pending;
            // The region is handed over once: a second paint scope opened before anything new is
            // pending gets an empty clip and draws nothing.
            w->pending = QRegion();
        }
    }
}

CClientDC::~CClientDC() { delete m_pImpl; }

CPaintDC::CPaintDC(CWnd* pWnd) : CClientDC(pWnd, true) {}

// Runs a drawing step on the window's retained surface, clipped for a paint
// scope, and has the widget show the changed part.
template <class Fn>
static BOOL drawOn(CClientDC::Impl* d, const QRect& bounds, Fn&& fn) {
    winplat::WndImpl* w = d->wnd;
    if (!w || !w->widget) return FALSE;
    QImage& img = w->ensureSurface();
    QRegion area = QRegion(bounds) & QRegion(img.rect());
    if (d->paintScope) area &= d->clip;
    // Being clipped away entirely counts as success; only a missing window or widget gives FALSE.
    if (area.isEmpty()) return TRUE;
    {
        // The inner block ends the painter before the widget is asked to update.
        QPainter p(&img);
        p.setClipRegion(area);
        fn(p);
    }
    if (!d->paintScope) w->blitOnly |= area;
    // Inside a paint pass the widget shows the drawing anyway; asking again
    // would only paint once more.
    const bool inPaintPass = w->dialog && w->dialog->paintDepth > 0;
    // The surface starts at the client origin, the widget at its outer corner: with an inset of 2
    // on the left and top, a change at (10, 10) is requested at (12, 12).
    if (!d->paintScope || !inPaintPass)
        w->widget->update(area.translated(w->inset.left(), w->inset.top()));
    return TRUE;
}

void CClientDC::FillSolidRect(const CRect& rect, COLORREF clr) {
    // The fill colour stays behind as the background colour, so a later TextOut gets a box of this
    // colour unless SetBkColor is called in between.
    m_pImpl->bk = clr;
    const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    drawOn(m_pImpl, r, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, toQColor(clr));
    });
}

COLORREF CClientDC::SetTextColor(COLORREF clr) {
    const COLORREF old = m_pImpl->text;
    m_pImpl->text = clr;
    return old;
}

COLORREF CClientDC::SetBkColor(COLORREF clr) {
    const COLORREF old = m_pImpl->bk;
    m_pImpl->bk = clr;
    return old;
}

COLORREF CClientDC::GetTextColor() const { return m_pImpl->text; }
COLORREF CClientDC::GetBkColor() const { return m_pImpl->bk; }

CFont* CClientDC::SelectObject(CFont* pFont) {
    CFont* old = m_pImpl->font;
    m_pImpl->font = pFont;
    return old;
}

BOOL CClientDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount) {
    if (!lpszString || nCount <= 0) return TRUE;
    // nCount is in bytes, not characters: 4 bytes may be just two Japanese characters.
    const QString text = winplat::cp932ToUnicode(std::string_view(lpszString, std::size_t(nCount)));
    const QFont font = (m_pImpl->font && m_pImpl->font->impl()) ? m_pImpl->font->impl()->font
                                                                : m_pImpl->defaultFont;
    const QFontMetrics fm(font);
    const winplat::CharCell cell = winplat::charCell(font);
    // The opaque box: the text's advance by the font's character height.
    const QRect box(x, y, fm.horizontalAdvance(text), cell.height);
    const QColor bk = toQColor(m_pImpl->bk);
    const QColor fg = toQColor(m_pImpl->text);
    const BOOL drawn = drawOn(m_pImpl, box, [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(box, bk);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setFont(font);
        p.setPen(fg);
        // Qt places text by its baseline while y is the top of the box, so the ascent is added: y
        // 20 with an ascent of 11 draws at 31.
        p.drawText(QPoint(x, y + cell.ascent), text);
    });
    winplat::noteDrawnText(m_pImpl->wnd, box, text, m_pImpl->text, m_pImpl->bk);
    return drawn;
}

BOOL CClientDC::DrawIcon(int x, int y, HICON hIcon) {
    if (!hIcon) return FALSE;
    const QPixmap pm = hIcon->pixmap;
    return drawOn(m_pImpl, QRect(QPoint(x, y), pm.size()),
                  [&](QPainter& p) { p.drawPixmap(x, y, pm); });
}

#include <QHash>
#include <QPointer>
#include <QTextLayout>
#include <QtMath>
#include <climits>
#include <optional>

#include "qt_private.h"

namespace {

QColor toQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

bool printable(const char* text, int count) {
    for (int i = 0; i < count; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E) return false;
    return true;
}

// What a context needs of a font to place a text before shaping it.
struct FontMetrics {
    std::optional<QFont> font;
    int ascent = 0;
    int height = 0;
    int widest = 0;  // no character (a tab at its default stop either) is wider
    // The advance every plain character shares in a fixed-pitch font, 0 in a
    // proportional one: a text of them is that many advances wide unshaped.
    qreal plainAdvance = 0;
};

// The advance every plain character (space to tilde) of the font shares, or 0
// when they differ. Measured once per font: every context asks again.
qreal plainAdvanceOf(const QFont& font) {
    static QHash<QString, qreal> known;
    const QString key = font.key();
    if (auto it = known.constFind(key); it != known.cend()) return *it;
    const QFontMetricsF fm(font);
    qreal advance = fm.horizontalAdvance(QLatin1Char(' '));
    for (char c = 0x21; c <= 0x7E && advance > 0; ++c)
        if (fm.horizontalAdvance(QLatin1Char(c)) != advance) advance = 0;
    known.insert(key, advance);
    return advance;
}

}  // namespace

// A context draws straight into the window's retained surface through one
// painter, opened at its first drawing and kept until the context ends (or
// until something else needs the surface). At its first drawing it has the
// widget show its clip, once: the widget paints later, so whatever the
// context draws until then is shown with it.
struct CClientDC::Impl {
    winplat::WndImpl* wnd = nullptr;
    QPointer<QWidget> widget;  // gone when the window went while the context lived
    bool paintScope = false;
    bool dead = false;  // nothing can show: no window, or nothing awaits repaint
    QRect bounds;       // the client area, client coordinates
    QRegion clip;       // what this context may draw on
    QRect clipRect;     // its bounding rectangle
    bool clipIsRect = true;
    bool shown = false;

    bool live() const { return !dead && widget; }

    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    CFont* font = nullptr;
    std::optional<QFont> defaultFont;
    FontMetrics metrics;

    // Painter state, valid while the painter is this context's own.
    std::optional<QFont> painterFont;
    QColor painterPen;
    bool painterClipIsWhole = false;  // clipped to all this context may draw on

    const QFont& currentFont() {
        if (font && font->impl()) return font->impl()->font;
        if (!defaultFont) {
            defaultFont = wnd->widget->font();
            defaultFont->setStyleStrategy(QFont::NoAntialias);
        }
        return *defaultFont;
    }

    const FontMetrics& metricsOf(const QFont& f) {
        // Compared by value, which is at once when it is the same font.
        if (!metrics.font || !(*metrics.font == f)) {
            const QFontMetrics fm(f);
            const winplat::CharCell cell = winplat::charCell(f);
            metrics.font = f;
            metrics.ascent = cell.ascent;
            metrics.height = cell.height;
            metrics.widest = std::max(
                {2 * fm.maxWidth(), 2 * fm.height(), qCeil(QTextOption().tabStopDistance())});
            metrics.plainAdvance = plainAdvanceOf(f);
        }
        return metrics;
    }

    QPainter& painter() {
        if (!shown) show();
        if (wnd->painterOwner != this || !wnd->painter) {
            QImage& img = wnd->ensureSurface();
            wnd->painter = std::make_unique<QPainter>(&img);
            wnd->painterOwner = this;
            painterFont.reset();
            painterPen = QColor();
            painterClipIsWhole = false;
        }
        return *wnd->painter;
    }

    // The part of a box this context draws, or nothing.
    bool area(const QRect& box, QRect* rect, QRegion* region) const {
        *rect = box & clipRect;
        if (rect->isEmpty()) return false;
        if (clipIsRect) return true;
        *region = clip & box;
        return !region->isEmpty();
    }

    void clipTo(QPainter& p, const QRect& rect, const QRegion& region) {
        if (clipIsRect)
            p.setClipRect(rect);
        else
            p.setClipRegion(region);
        painterClipIsWhole = false;
    }

    // Clipped to all this context may draw on, set only when it changes.
    void clipToWhole(QPainter& p) {
        if (painterClipIsWhole) return;
        clipTo(p, clipRect, clip);
        painterClipIsWhole = true;
    }

    // The font and the text colour on the painter, set only when they change.
    void usePen(QPainter& p, const QFont& f) {
        if (!painterFont || !(*painterFont == f)) {
            p.setFont(f);
            painterFont = f;
        }
        const QColor fg = toQColor(text);
        if (painterPen != fg) {
            p.setPen(fg);
            painterPen = fg;
        }
    }

    // A text's opaque box, the cell rectangle in whole logical pixels, in the
    // background colour; then the painter is ready for the text over it. The
    // colour is opaque, so drawing it over what lies there replaces it.
    void fillBox(QPainter& p, const QRect& box, const QFont& f) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(box, toQColor(bk));
        usePen(p, f);
    }

    void show() {
        shown = true;
        // Drawn by the program at once: a paint of it only shows it.
        if (!paintScope) wnd->blitOnly |= clip;
        // Inside a paint pass the widget shows the drawing anyway; asking again
        // would only paint once more.
        const bool inPaintPass = wnd->dialog && wnd->dialog->paintDepth > 0;
        if (!paintScope || !inPaintPass)
            wnd->widget->update(clip.translated(wnd->inset.left(), wnd->inset.top()));
    }
};

CClientDC::CClientDC(CWnd* pWnd) : CClientDC(pWnd, false) {}

CClientDC::CClientDC(CWnd* pWnd, bool paintScope) : m_pImpl(new Impl) {
    Impl* d = m_pImpl;
    d->paintScope = paintScope;
    d->wnd = pWnd ? pWnd->impl() : nullptr;
    winplat::WndImpl* w = d->wnd;
    if (!w || !w->widget) {
        d->dead = true;
        return;
    }
    d->widget = w->widget;
    d->bounds = QRect(QPoint(0, 0), w->clientRect().size().expandedTo(QSize(1, 1)));
    if (paintScope) {
        // The pending part is now served by whoever draws through this scope.
        d->clip = w->pending & d->bounds;
        w->pending = QRegion();
    } else {
        d->clip = d->bounds;
    }
    d->clipRect = d->clip.boundingRect();
    d->clipIsRect = d->clip.rectCount() <= 1;
    d->dead = d->clip.isEmpty();
}

CClientDC::~CClientDC() {
    Impl* d = m_pImpl;
    if (d->widget && d->wnd->painterOwner == d) d->wnd->endPainting();
    delete d;
}

CPaintDC::CPaintDC(CWnd* pWnd) : CClientDC(pWnd, true) {}

void CClientDC::FillSolidRect(const CRect& rect, COLORREF clr) {
    Impl* d = m_pImpl;
    d->bk = clr;
    if (!d->live()) return;
    const QRect r(rect.left, rect.top, rect.Width(), rect.Height());
    QRect rc;
    QRegion rg;
    if (!d->area(r, &rc, &rg)) return;
    QPainter& p = d->painter();
    d->clipTo(p, rc, rg);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, toQColor(clr));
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
    Impl* d = m_pImpl;
    if (!lpszString || nCount <= 0) return TRUE;
    if (!d->live()) return d->widget ? TRUE : FALSE;
    const QFont& font = d->currentFont();
    const FontMetrics& m = d->metricsOf(font);
    // A text that cannot reach the clip, however wide, is neither converted
    // nor shaped.
    const int reach = int(std::min<qint64>(qint64(nCount) * m.widest, INT_MAX / 2));
    if (!QRect(x, y, reach, m.height).intersects(d->clipRect)) return TRUE;

    const QString text = winplat::cp932ToUnicode(std::string_view(lpszString, std::size_t(nCount)));
    if (m.plainAdvance > 0 && printable(lpszString, nCount) && !winplat::accessibilityListening()) {
        // Plain characters of a fixed-pitch font: the box's width needs no
        // shaping, and the painter shapes the text once as it draws it. Only
        // for plain characters: a tab or a glyph from another font would make
        // the text's width differ from its count of advances.
        const QRect box(x, y, qRound(nCount * m.plainAdvance), m.height);
        if (!box.intersects(d->clipRect)) return TRUE;
        QPainter& p = d->painter();
        d->clipToWhole(p);
        d->fillBox(p, box, font);
        p.drawText(QPoint(x, y + m.ascent), text);
        return TRUE;
    }
    // Shaped once: the same line gives the box its width and is drawn.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Else the layout drops its glyphs at its end and shapes again to draw.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // The opaque box: the text's advance by the font's character height.
    const QRect box(x, y, qRound(line.horizontalAdvance()), m.height);
    QRect rc;
    QRegion rg;
    if (!d->area(box, &rc, &rg)) return TRUE;

    QPainter& p = d->painter();
    d->clipTo(p, rc, rg);
    d->fillBox(p, box, font);
    // The line's baseline lies at the cell's ascent below the box's top.
    line.draw(&p, QPointF(x, y + m.ascent - line.ascent()));
    winplat::noteDrawnText(d->wnd, box, text, d->text, d->bk);
    return TRUE;
}

BOOL CClientDC::DrawIcon(int x, int y, HICON hIcon) {
    Impl* d = m_pImpl;
    if (!hIcon) return FALSE;
    if (!d->live()) return d->widget ? TRUE : FALSE;
    const QPixmap& pm = hIcon->pixmap;
    QRect rc;
    QRegion rg;
    if (!d->area(QRect(QPoint(x, y), pm.size()), &rc, &rg)) return TRUE;
    QPainter& p = d->painter();
    d->clipTo(p, rc, rg);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawPixmap(x, y, pm);
    return TRUE;
}

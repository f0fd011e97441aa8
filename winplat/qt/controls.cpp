#include <qdrawutil.h>

#include <QAbstractItemView>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "qt_private.h"
#include "winplat/base/sorted_list.h"

namespace winplat {

namespace {

// Draws the program's retained drawing over a widget's own painting.
template <class Base>
class Surfaced : public Base {
public:
    Surfaced(WndImpl* impl, QWidget* parent) : Base(parent), impl_(impl) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        Base::paintEvent(e);
        if (impl_->surface.isNull()) return;
        QPainter p(this);
        paintSurface(impl_, p, e->region());
        impl_->blitOnly = QRegion();
    }
    WndImpl* impl_;
};

using PushButton = Surfaced<QPushButton>;

// The wheel reaches the list only while it has the focus, as the window
// system sends the wheel to the focus window: scrolling over the list from
// elsewhere must not choose another entry.
class ComboBox : public Surfaced<QComboBox> {
public:
    using Surfaced::Surfaced;

    // The list drops below the box and takes the rest of the template's
    // height, or less when its entries need less; more entries scroll, and
    // the chosen one is in view.
    void showPopup() override {
        QAbstractItemView* list = view();
        watch(list);
        const int wanted = impl_->droppedHeight - height();
        if (wanted > 0) {
            // Enough rows that the toolkit's own list is at least as tall.
            const int row = std::max(1, list->sizeHintForRow(0));
            setMaxVisibleItems(std::max(1, wanted / row + 1));
        }
        Surfaced::showPopup();
        if (currentIndex() >= 0)
            list->scrollTo(list->model()->index(currentIndex(), modelColumn()),
                           QAbstractItemView::EnsureVisible);
    }

    // Whether a key press the dialog is about to handle is one that chose or
    // cancelled in the open list. Where the window system keeps the keyboard
    // on the dialog while the list is open (Wayland), the toolkit closes the
    // list on the key's first look and then hands the same press to the box.
    // The press, and its repeats until the key is let go, stay the list's.
    bool listTookKey(const QKeyEvent* e) {
        if (!taken_.key || e->key() != taken_.key) return false;
        if (e->type() == QEvent::KeyRelease) {
            if (!e->isAutoRepeat() && taken_.held) taken_ = {};
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        if (!taken_.held && e->timestamp() == taken_.stamp) {
            taken_.held = true;
            return true;
        }
        if (taken_.held && e->isAutoRepeat()) return true;
        taken_ = {};
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        QAbstractItemView* list = view();
        QWidget* popup = list->window();
        if (watched == popup && e->type() == QEvent::Show) placeList();
        // The list sees a key's first look only while it is open; a press it
        // is sent was typed in it, even when that look just closed it.
        if ((watched == popup || watched == list) &&
            ((e->type() == QEvent::ShortcutOverride && popup->isVisible()) ||
             e->type() == QEvent::KeyPress))
            noteListKey(static_cast<QKeyEvent*>(e));
        return Surfaced::eventFilter(watched, e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (listTookKey(e)) return;
        Surfaced::keyPressEvent(e);
    }

    // The key let go ends what it held.
    void keyReleaseEvent(QKeyEvent* e) override {
        listTookKey(e);
        Surfaced::keyReleaseEvent(e);
    }

    void placeList() {
        QWidget* popup = view()->window();
        const int wanted = impl_->droppedHeight - height();
        if (wanted <= 0) return;
        QRect g = popup->geometry();
        int h = std::min(g.height(), wanted);
        if (!(impl_->style & CBS_NOINTEGRALHEIGHT)) h = wholeRows(h);
        const QRect box(mapToGlobal(QPoint(0, 0)), size());
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        // Below the box where the screen has room, else above it.
        const bool below =
            screen.isNull() || box.bottom() + h <= screen.bottom() || box.top() - h < screen.top();
        g.setTop(below ? box.bottom() + 1 : box.top() - h);
        g.setHeight(h);
        popup->setGeometry(g);
    }

    // The tallest list of at most h pixels that shows whole rows: its frame
    // and a whole number of rows, at least one.
    int wholeRows(int h) const {
        QAbstractItemView* list = view();
        QWidget* popup = list->window();
        if (popup->layout()) popup->layout()->activate();
        const int row = list->sizeHintForRow(0);
        const int frame = popup->height() - list->viewport()->height();
        if (row <= 0 || frame < 0) return h;
        return frame + std::max(1, (h - frame) / row) * row;
    }

    void wheelEvent(QWheelEvent* e) override {
        if (hasFocus())
            Surfaced::wheelEvent(e);
        else
            e->ignore();
    }

private:
    // The list's window and the list itself are watched once each.
    void watch(QAbstractItemView* list) {
        QWidget* popup = list->window();
        if (watchedPopup_ != popup) {
            popup->installEventFilter(this);
            watchedPopup_ = popup;
        }
        if (watchedList_ != list) {
            list->installEventFilter(this);
            watchedList_ = list;
        }
    }

    // A key that chooses or cancels, seen by the open list.
    void noteListKey(const QKeyEvent* e) {
        const int key = e->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return;
        if (e->isAutoRepeat()) return;
        // The list's own press is its own; what follows of the key is held.
        taken_ = {key, e->timestamp(), e->type() == QEvent::KeyPress};
        if (taken_.held) return;
        // A first look whose press never comes to the box leaves nothing.
        QTimer::singleShot(0, this, [this, stamp = e->timestamp(), key] {
            if (!taken_.held && taken_.key == key && taken_.stamp == stamp) taken_ = {};
        });
    }

    struct TakenKey {
        int key = 0;
        quint64 stamp = 0;
        bool held = false;  // its press was the list's; repeats follow until release
    };
    TakenKey taken_;
    QPointer<QWidget> watchedPopup_;
    QPointer<QAbstractItemView> watchedList_;
};

using StaticText = Surfaced<QLabel>;
using GroupBox = Surfaced<QGroupBox>;

// A white rectangle with a thin border and a sunken edge, whose client area
// is the program's retained drawing.
class FrameStatic : public QWidget {
public:
    FrameStatic(WndImpl* impl, QWidget* parent) : QWidget(parent), impl_(impl) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        const QPoint origin(impl_->inset.left(), impl_->inset.top());
        QRegion asked = e->region().translated(-origin) &
                        QRegion(QRect(QPoint(0, 0), impl_->clientRect().size()));
        QRegion need = (asked - impl_->blitOnly - impl_->served) | impl_->pending;
        impl_->served = QRegion();
        impl_->blitOnly = QRegion();
        QImage& img = impl_->ensureSurface();
        if (!need.isEmpty()) {
            impl_->pending = need;
            // The window's paint serves the control's pending part, as the
            // program draws its content there.
            if (impl_->dialog && impl_->dialog->paintDepth == 0) dispatchPaint(impl_->dialog);
            if (!impl_->pending.isEmpty()) {
                QPainter ip(&img);
                ip.setClipRegion(impl_->pending);
                ip.fillRect(img.rect(), Qt::white);
                impl_->pending = QRegion();
            }
        }
        QPainter p(this);
        p.setClipRegion(e->region());
        paintSurface(impl_, p, e->region());
        paintEdge(p);
    }

private:
    // The frame round the client area, every pixel of it, in the palette's
    // 3-D colours. A border and a sunken edge together make the two-pixel
    // sunken edge: shadow above and to the left, highlight below and to the
    // right, and inside them dark shadow and light. The window paints nothing
    // under this opaque widget: a pixel left out here would show whatever the
    // window system's buffer held.
    void paintEdge(QPainter& p) {
        const QPalette& pal = palette();
        const QRect r = rect();
        const bool border = impl_->style & WS_BORDER, sunken = impl_->style & SS_SUNKEN;
        if (border && sunken) {
            qDrawWinPanel(&p, r, pal, true);
        } else if (sunken) {
            qDrawShadeRect(&p, r, pal, true, 1, 0);
        } else if (border) {
            p.setPen(pal.color(QPalette::WindowText));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    WndImpl* impl_;
};

bool isAutoRadio(const WndImpl* w) {
    return w->kind == Kind::Radio && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The controls of a control's group: from the one with WS_GROUP at or before
// it up to the next one with WS_GROUP.
std::vector<WndImpl*> groupOf(WndImpl* member) {
    std::vector<WndImpl*> group;
    WndImpl* dlg = member->dialog;
    if (!dlg) return group;
    auto& cs = dlg->children;
    auto it = std::find_if(cs.begin(), cs.end(), [&](auto& c) { return c.get() == member; });
    if (it == cs.end()) return group;
    auto first = it;
    while (first != cs.begin() && !((*first)->style & WS_GROUP)) --first;
    for (auto c = first; c != cs.end(); ++c) {
        if (c != first && ((*c)->style & WS_GROUP)) break;
        group.push_back(c->get());
    }
    return group;
}

// Pressing an automatic radio button releases the others of its group.
void checkInGroup(WndImpl* pressed) {
    for (WndImpl* c : groupOf(pressed))
        if (isAutoRadio(c)) static_cast<QPushButton*>(c->widget)->setChecked(c == pressed);
}

// The arrow keys move among the automatic radio buttons of a group, round
// from the last to the first, and press the one they reach.
class RadioButton : public PushButton {
public:
    using PushButton::PushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        int step = 0;
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
            if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left) step = -1;
            if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right) step = 1;
        }
        if (step == 0 || !isAutoRadio(impl_)) {
            PushButton::keyPressEvent(e);
            return;
        }
        std::vector<WndImpl*> radios;
        for (WndImpl* c : groupOf(impl_))
            if (c == impl_ ||
                (isAutoRadio(c) && c->widget->isVisibleTo(window()) && c->widget->isEnabled()))
                radios.push_back(c);
        e->accept();
        const auto at = std::find(radios.begin(), radios.end(), impl_) - radios.begin();
        const auto n = std::ptrdiff_t(radios.size());
        WndImpl* next = radios[std::size_t((at + step + n) % n)];
        if (next == impl_) return;
        auto* b = static_cast<QPushButton*>(next->widget);
        b->setFocus(Qt::TabFocusReason);
        b->click();
    }
};

void syncComboSelection(WndImpl* impl) {
    auto* combo = static_cast<QComboBox*>(impl->widget);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(impl->curSel);
}

}  // namespace

bool listTookKey(WndImpl* control, const QKeyEvent* e) {
    if (!control || control->kind != Kind::ComboBox) return false;
    return static_cast<ComboBox*>(control->widget)->listTookKey(e);
}

QWidget* createControlWidget(WndImpl* impl, QWidget* parent, const DialogItem& item) {
    QWidget* w = nullptr;
    switch (item.cls) {
        case ControlClass::Button: {
            const DWORD type = item.style & BS_TYPEMASK;
            if (type == BS_GROUPBOX) {
                impl->kind = Kind::GroupBox;
                auto* g = new GroupBox(impl, parent);
                g->setFocusPolicy(Qt::NoFocus);
                g->setAttribute(Qt::WA_TransparentForMouseEvents);
                w = g;
                break;
            }
            const bool radio = type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
            auto* b = radio ? new RadioButton(impl, parent) : new PushButton(impl, parent);
            b->setAutoDefault(false);
            if (radio) {
                impl->kind = Kind::Radio;
                b->setCheckable(true);
                b->setAutoExclusive(false);
            } else {
                impl->kind = Kind::PushButton;
                if (type == BS_DEFPUSHBUTTON) b->setDefault(true);
            }
            QObject::connect(b, &QPushButton::clicked, b, [impl, b] {
                if (impl->kind == Kind::Radio) {
                    if (isAutoRadio(impl))
                        checkInGroup(impl);
                    else
                        b->setChecked(!b->isChecked());
                }
                impl->notifyParent(BN_CLICKED);
            });
            w = b;
            break;
        }
        case ControlClass::ComboBox: {
            impl->kind = Kind::ComboBox;
            auto* c = new ComboBox(impl, parent);
            c->setEditable(false);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->setCurrentIndex(-1);
            // The user's choice, by mouse or keys, even of the entry already chosen.
            QObject::connect(c, &QComboBox::activated, c, [impl](int index) {
                impl->curSel = index;
                impl->notifyParent(CBN_SELCHANGE);
            });
            w = c;
            break;
        }
        case ControlClass::Static: {
            const DWORD type = item.style & SS_TYPEMASK;
            if (type == SS_ICON) {
                impl->kind = Kind::StaticIcon;
                auto* l = new StaticText(impl, parent);
                const int size = GetSystemMetrics(SM_CXICON);
                l->setPixmap(iconPixmap(UINT(std::atoi(item.text.c_str())), size));
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                w = l;
            } else if (type == SS_WHITERECT) {
                impl->kind = Kind::StaticFrame;
                auto* f = new FrameStatic(impl, parent);
                const int edge =
                    ((item.style & WS_BORDER) ? 1 : 0) + ((item.style & SS_SUNKEN) ? 1 : 0);
                impl->inset = QMargins(edge, edge, edge, edge);
                w = f;
            } else {
                impl->kind = Kind::StaticText;
                auto* l = new StaticText(impl, parent);
                l->setTextFormat(Qt::PlainText);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                l->setWordWrap(false);
                // The text's line starts at the top of the character cell.
                const int lift = QFontMetrics(l->font()).ascent() - charCell(l->font()).ascent;
                if (lift > 0) l->setContentsMargins(0, -lift, 0, 0);
                w = l;
            }
            w->setFocusPolicy(Qt::NoFocus);
            break;
        }
    }
    return w;
}

LRESULT controlProc(WndImpl* impl, UINT message, WPARAM wParam, LPARAM lParam) {
    if (impl->kind == Kind::Radio || impl->kind == Kind::PushButton) {
        auto* b = static_cast<QPushButton*>(impl->widget);
        switch (message) {
            case BM_GETCHECK:
                return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            case BM_SETCHECK:
                b->setChecked(wParam == WPARAM(BST_CHECKED));
                return 0;
            default:
                return 0;
        }
    }
    if (impl->kind != Kind::ComboBox) return 0;
    auto* combo = static_cast<QComboBox*>(impl->widget);
    auto& entries = impl->entries;
    const auto valid = [&](WPARAM i) { return i < entries.size(); };
    switch (message) {
        case CB_ADDSTRING: {
            std::string text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : "";
            auto pos = entries.end();
            if (impl->style & CBS_SORT)
                pos = SortedInsertPosition(
                    entries.begin(), entries.end(), text,
                    [](const ComboEntry& e) -> std::string_view { return e.text; });
            const int at = int(pos - entries.begin());
            entries.insert(pos, ComboEntry{text, 0});
            if (impl->curSel >= at) ++impl->curSel;
            {
                const QSignalBlocker block(combo);
                combo->insertItem(at, cp932ToUnicode(text));
            }
            syncComboSelection(impl);
            return at;
        }
        case CB_RESETCONTENT:
            entries.clear();
            impl->curSel = -1;
            {
                const QSignalBlocker block(combo);
                combo->clear();
            }
            return 0;
        case CB_GETCOUNT:
            return LRESULT(entries.size());
        case CB_SETITEMDATA:
            if (!valid(wParam)) return CB_ERR;
            entries[wParam].data = DWORD_PTR(lParam);
            return 0;
        case CB_GETITEMDATA:
            return valid(wParam) ? LRESULT(entries[wParam].data) : CB_ERR;
        case CB_SETCURSEL:
            // Selecting by program raises no selection change.
            impl->curSel = valid(wParam) ? int(wParam) : -1;
            syncComboSelection(impl);
            return impl->curSel >= 0 ? impl->curSel : CB_ERR;
        case CB_GETCURSEL:
            return impl->curSel >= 0 ? impl->curSel : CB_ERR;
        default:
            return 0;
    }
}

}  // namespace winplat

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    rString.Empty();
    if (!m_pImpl || nIndex < 0 || std::size_t(nIndex) >= m_pImpl->entries.size()) return;
    rString = CString(m_pImpl->entries[std::size_t(nIndex)].text);
}

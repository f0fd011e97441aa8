#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "qt_private.h"
#include "winplat/base/uri_list.h"

namespace winplat {

namespace {

bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// The region a window-system expose names, read without the deprecated getter.
struct ExposedRegion : QExposeEvent {
    static const QRegion& of(const QExposeEvent* e) {
        static constexpr QRegion QExposeEvent::*region = &ExposedRegion::m_region;
        return e->*region;
    }
};

// Toolkits serve an expose from their backing store; the window system's
// contract is that what it exposes awaits repaint, so the program draws it
// again from its own state.
class ExposeWatch : public QObject {
public:
    explicit ExposeWatch(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_) {
            if (e->type() == QEvent::WinIdChange || e->type() == QEvent::Show) watch();
            // A restore may be exposed while the window still counts as
            // minimised, and painted as such: the whole window is due again.
            if (e->type() == QEvent::WindowStateChange &&
                (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) &&
                !window_->isMinimized())
                expose(window_->rect());
        } else if (e->type() == QEvent::Expose && watched == watched_ && watched_->isExposed()) {
            // Marked dirty before the toolkit's own handling, which then
            // paints it at once instead of showing the backing store.
            expose(ExposedRegion::of(static_cast<QExposeEvent*>(e)));
        }
        return false;
    }

private:
    void watch() {
        QWindow* handle = window_->windowHandle();
        if (handle == watched_) return;
        if (watched_) watched_->removeEventFilter(this);
        watched_ = handle;
        if (handle) handle->installEventFilter(this);
    }

    void expose(const QRegion& exposed) {
        if (exposed.isEmpty()) return;
        window_->update(exposed);
        // The toolkit leaves opaque children out of their parent's repaint;
        // they are asked for themselves.
        for (QWidget* c : window_->findChildren<QWidget*>()) {
            if (!c->testAttribute(Qt::WA_OpaquePaintEvent) || !c->isVisible()) continue;
            const QPoint at = c->mapTo(window_, QPoint(0, 0));
            const QRegion part = (exposed & QRect(at, c->size())).translated(-at);
            if (!part.isEmpty()) c->update(part);
        }
    }

    QWidget* window_;
    QPointer<QWindow> watched_;
};

class DialogWidget : public QWidget, public FileDropTarget {
public:
    DialogWidget(WndImpl* impl, QWidget* owner) : QWidget(owner, Qt::Window), impl_(impl) {
        new ExposeWatch(this);
    }

    bool dropWanted() const override { return dragTaken_ && filesWanted(); }

    bool filesWanted() const override {
        // A window a modal one blocks is left to the toolkit, which refuses
        // the drop without reading it.
        QWindow* modal = QGuiApplication::modalWindow();
        return takesFiles() && (!modal || modal == windowHandle());
    }

    bool takeDroppedList(const QByteArray& list) override {
        // The names may come after the drag has left the toolkit's hands.
        dragTaken_ = false;
        return takeNames(list);
    }

    // Keys the dialog takes for itself before any control sees them.
    bool dialogKey(QKeyEvent* e) {
        const auto mods =
            e->modifiers() & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
        const int key = e->key();
        CWnd* wnd = impl_->wnd;
        if (!wnd) return false;
        for (auto& c : impl_->children)
            if (listTookKey(c.get(), e)) return true;
        if ((key == Qt::Key_Space && mods == Qt::AltModifier) ||
            (key == Qt::Key_F10 && mods == Qt::ShiftModifier) ||
            (key == Qt::Key_Menu && mods == 0)) {
            showSystemMenu(impl_, mapToGlobal(QPoint(0, 0)));
            return true;
        }
        if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
            wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        if (key == Qt::Key_F1 && mods == 0) {
            wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_HELP), 0), 0);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == 0) {
            // A push button with the focus is pressed; elsewhere the default one.
            int id = impl_->defaultId;
            for (auto& c : impl_->children)
                if (c->kind == Kind::PushButton && c->widget->hasFocus()) id = c->id;
            if (id) wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
            return true;
        }
        if (key == Qt::Key_Escape && mods == 0) {
            wnd->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), 0);
            return true;
        }
        return false;
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (impl_->destroying) return false;
        if (isInput(e->type()) && !impl_->enabled) return true;
        if (e->type() == QEvent::KeyPress && dialogKey(static_cast<QKeyEvent*>(e))) return true;
        return QWidget::eventFilter(watched, e);
    }

protected:
    bool event(QEvent* e) override {
        if (!impl_->destroying && isInput(e->type()) && !impl_->enabled) return true;
        return QWidget::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (!dialogKey(e)) QWidget::keyPressEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        if (impl_->destroying) return;
        impl_->pending |= e->region();
        for (auto& c : impl_->children) {
            if (c->kind != Kind::StaticFrame || !c->widget->isVisible()) continue;
            const QRegion part =
                (e->region() & c->widget->geometry())
                    .translated(-c->widget->pos() - QPoint(c->inset.left(), c->inset.top()));
            const QRegion need =
                (part & QRegion(QRect(QPoint(0, 0), c->clientRect().size()))) - c->blitOnly;
            c->pending |= need;
            c->served |= part;
        }
        dispatchPaint(impl_);
        // The frames' parts the program left unpainted show white.
        for (auto& c : impl_->children) {
            if (c->kind != Kind::StaticFrame || c->pending.isEmpty()) continue;
            QImage& img = c->ensureSurface();
            QPainter ip(&img);
            ip.setClipRegion(c->pending);
            ip.fillRect(img.rect(), Qt::white);
            c->pending = QRegion();
        }
        QPainter p(this);
        paintSurface(impl_, p, e->region());
        impl_->blitOnly = QRegion();
    }

    void showEvent(QShowEvent* e) override {
        guardWindowState();
        QWidget::showEvent(e);
    }

    // A window without a maximise box stays as the template made it: a
    // maximise asked of it by the window manager or the toolkit's own title
    // bar is taken back at once. A Wayland compositor ends a program whose
    // fixed-size window acknowledged the state without filling it, and the
    // request may already be on its way there: the window's surface is then
    // replaced before the compositor can answer it.
    void guardWindowState() {
        QWindow* win = windowHandle();
        if (!win || win == guarded_ || (impl_->style & WS_MAXIMIZEBOX)) return;
        guarded_ = win;
        connect(win, &QWindow::windowStateChanged, this, [this, win] {
            const Qt::WindowStates states = win->windowStates();
            if (!(states & Qt::WindowMaximized)) return;
            win->setWindowStates(states & ~Qt::WindowMaximized);
            if (QGuiApplication::platformName() == QLatin1String("wayland") && isVisible()) {
                hide();
                show();
            }
        });
    }

    void closeEvent(QCloseEvent* e) override {
        if (impl_->destroying) {
            e->accept();
            return;
        }
        // The close box is the system's close command.
        e->ignore();
        if (impl_->wnd && impl_->enabled) impl_->wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        if (e->reason() == QContextMenuEvent::Mouse && childAt(e->pos())) return;
        showSystemMenu(impl_, e->reason() == QContextMenuEvent::Mouse ? e->globalPos()
                                                                      : mapToGlobal(QPoint(0, 0)));
    }

    // Files are taken only as copies: the window reads them, and a move would
    // tell the source it may delete its files.
    bool offersCopy(const QDropEvent* e) const {
        return (impl_->exStyle & WS_EX_ACCEPTFILES) && (e->possibleActions() & Qt::CopyAction);
    }

    bool takesFiles() const {
        return (impl_->exStyle & WS_EX_ACCEPTFILES) && impl_->wnd && impl_->enabled &&
               !impl_->destroying;
    }

    // The local files a drop's list names, handed to the program; whether
    // there were any.
    bool takeNames(const QByteArray& list) {
        if (!takesFiles()) return false;
        std::vector<std::string> names =
            localNamesOfUriList(std::string_view(list.constData(), list.size()));
        if (names.empty()) return false;
        HDROP h = makeDrop(std::move(names));
        impl_->wnd->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0);
        // A drop nobody finished is released here.
        DragFinish(h);
        return true;
    }

    // The list exactly as the source sent it: names are the file system's
    // bytes, which need not be text in any encoding.
    static QByteArray uriList(const QMimeData* mime) {
        if (!mime || !mime->hasUrls()) return {};
        return mime->data(QStringLiteral("text/uri-list"));
    }

    // Whether the drag is taken is settled when it enters, by the types it
    // offers, which come with the drag: reading its data asks the source,
    // which may take long to answer or never answer, and the window would
    // wait meanwhile. The names are read once, at the drop.
    void dragEnterEvent(QDragEnterEvent* e) override {
        const QMimeData* mime = e->mimeData();
        dragTaken_ = offersCopy(e) && mime && mime->hasFormat(QStringLiteral("text/uri-list"));
        if (!dragTaken_) return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }

    void dragMoveEvent(QDragMoveEvent* e) override {
        if (!dragTaken_ || !offersCopy(e)) return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }

    void dragLeaveEvent(QDragLeaveEvent*) override { dragTaken_ = false; }

    // Where the toolkit reads the drop itself (all but X11 and Wayland, see
    // watchX11Drops and watchWaylandDrops).
    void dropEvent(QDropEvent* e) override {
        const bool taken = std::exchange(dragTaken_, false);
        if (!taken || !offersCopy(e) || !impl_->wnd) return;
        // A drag of the program's own holds its list in memory, and its drop
        // ends its drag here: it cannot wait for the reader's pipe.
        if (e->source()) {
            waylandLeavesDropOn(this);
        } else if (waylandReadsDropOn(this)) {
            // The list comes through the program's own reader.
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return;
        }
        if (!takeNames(uriList(e->mimeData()))) return;
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }

private:
    WndImpl* impl_;
    bool dragTaken_ = false;
    QPointer<QWindow> guarded_;
};

QSize dialogBaseUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((cx / 26 + 1) / 2, charCell(font).height);
}

}  // namespace

WndImpl* createDialogWindow(CDialog* dlg, UINT templateId, CWnd* owner) {
    const DialogTemplate* t = FindDialog(templateId);
    if (!t) return nullptr;
    auto* impl = new WndImpl;
    impl->kind = Kind::Dialog;
    impl->style = t->style;
    impl->exStyle = t->exStyle;
    impl->text = t->title;
    impl->dialog = impl;
    QWidget* ownerWidget = owner && owner->impl() ? owner->impl()->widget : nullptr;
    auto* w = new DialogWidget(impl, ownerWidget);
    impl->widget = w;
    // An owned window is a dialog for the window system, which is what makes it
    // transient for its owner: kept above it, placed over it and minimised with it.
    Qt::WindowFlags flags =
        (ownerWidget ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (t->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    w->setWindowFlags(flags);

    QFont font(mapFaceName(t->face));
    // The template's points at the screen's dots per inch, rounded.
    font.setPixelSize(MulDiv(t->pointSize, screenDpi(), 72));
    w->setFont(font);
    impl->baseUnits = dialogBaseUnits(font);
    const int bx = impl->baseUnits.width();
    const int by = impl->baseUnits.height();
    w->setFixedSize(MulDiv(t->cx, bx, 4), MulDiv(t->cy, by, 8));
    w->setWindowTitle(cp932ToUnicode(t->title));
    w->setAcceptDrops(t->exStyle & WS_EX_ACCEPTFILES);
    if (t->exStyle & WS_EX_ACCEPTFILES) {
        watchX11Drops();
        watchWaylandDrops();
    }
    dlg->AttachImpl(impl);

    QWidget* previous = nullptr;
    for (const DialogItem& item : t->items) {
        auto c = std::make_unique<WndImpl>();
        c->id = item.id;
        c->style = item.style;
        c->dialog = impl;
        c->text = item.text;
        QWidget* cw = createControlWidget(c.get(), w, item);
        c->widget = cw;
        attachAccessible(c.get());
        QRect r(MulDiv(item.x, bx, 4), MulDiv(item.y, by, 8), MulDiv(item.cx, bx, 4),
                MulDiv(item.cy, by, 8));
        if (c->kind == Kind::ComboBox) {
            auto* combo = static_cast<QComboBox*>(cw);
            // The template's height is that of the box with its list dropped.
            c->droppedHeight = r.height();
            r.setHeight(std::min(r.height(), combo->sizeHint().height()));
        }
        if (c->kind == Kind::StaticIcon)
            r.setSize(QSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
        cw->setGeometry(r);
        if (c->kind == Kind::PushButton || c->kind == Kind::Radio || c->kind == Kind::ComboBox) {
            cw->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            if (item.style & WS_TABSTOP) {
                if (previous) QWidget::setTabOrder(previous, cw);
                previous = cw;
            }
        }
        if (c->kind == Kind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            impl->defaultId = item.id;
        if (item.style & WS_DISABLED) cw->setEnabled(false);
        cw->setVisible(item.style & WS_VISIBLE);
        cw->installEventFilter(w);
        impl->children.push_back(std::move(c));
        // Texts go through the window text so that prefixes are handled once.
        if (impl->children.back()->kind != Kind::StaticIcon)
            impl->children.back()->cwnd()->SetWindowText(item.text.c_str());
    }
    return impl;
}

void destroyDialogWindow(WndImpl* impl) {
    if (!impl || impl->destroying) return;
    impl->destroying = true;
    for (auto& c : impl->children) {
        if (c->wnd) c->wnd->DetachImpl();
        if (c->standIn) c->standIn->DetachImpl();
    }
    CWnd* wnd = impl->wnd;
    if (wnd) wnd->DetachImpl();
    if (AfxGetApp() && AfxGetApp()->m_pMainWnd == wnd) AfxGetApp()->m_pMainWnd = nullptr;
    QWidget* w = impl->widget;
    w->hide();
    for (auto& c : impl->children) c->widget->removeEventFilter(w);
    delete w;
    delete impl;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const long long product = (long long)number * numerator;
    long long q = product / denominator;
    const long long r = product % denominator;
    // Rounds half away from zero.
    if (2 * std::llabs(r) >= std::llabs((long long)denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return int(q);
}

}  // namespace winplat

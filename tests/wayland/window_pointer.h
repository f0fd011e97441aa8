// What the Wayland cases on a seat share: races to drop or choose, and where
// the pointer is over the program's window.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/record_builder.h"

namespace wayland_test {

// Four races of one meeting, race 1 to 4, in one file.
inline std::string FourRaces() {
    std::string bytes;
    for (int r = 1; r <= 4; ++r) bytes += testsupport::RecordBuilder().race(r).bytes();
    return bytes;
}

// The window's own pointer moves, which tell where its client area lies on
// the X screen (its widgets see none without a button held), and its presses.
class PointerWatch : public QObject {
public:
    explicit PointerWatch(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != window_->windowHandle()) return false;
        // An entering gives the place the toolkit last knew, which may be old.
        if (e->type() == QEvent::MouseMove) {
            seen = static_cast<QSinglePointEvent*>(e)->position().toPoint();
            known = true;
            moves += 1;
        }
        if (e->type() == QEvent::MouseButtonPress) pressed = true;
        return false;
    }
    QWidget* window_;
    QPoint seen;
    bool known = false;
    bool pressed = false;
    int moves = 0;
};

// Where the window's client area lies on the X screen: the pointer is moved
// (move(p) puts it at p) by turns near start and some way off, until three
// moves in a row, each answered by a move the window heard, give the same
// place. A compositor may give an entering the place of an earlier pointer,
// and one that shows a new window growing into place (mutter) maps the
// pointer into it scaled until it is: places found at points apart agree
// only once the window stands at its size. serve(cond, ms) runs the event
// loop until cond holds or ms have gone.
inline std::optional<QPoint> FindOrigin(
    PointerWatch& pointer, QPoint start, const std::function<void(QPoint)>& move,
    const std::function<bool(const std::function<bool()>&, int)>& serve) {
    std::optional<QPoint> last;
    int agreeing = 0;
    for (int k = 0; k < 60; ++k) {
        // Each move to a place not visited yet, so that its answer differs.
        const QPoint at = start + QPoint(k % 2 ? 120 : 0, k % 2 ? 60 : 0) + QPoint(k / 2, k % 3);
        const int before = pointer.moves;
        const QPoint seenBefore = pointer.seen;
        move(at);
        if (!serve([&] { return pointer.moves > before && pointer.seen != seenBefore; }, 500)) {
            last.reset();
            continue;
        }
        const QPoint origin = at - pointer.seen;
        agreeing = last && *last == origin ? agreeing + 1 : 1;
        last = origin;
        if (agreeing == 3) return origin;
    }
    return std::nullopt;
}

// Whether the window is shown and has the keyboard's focus, as a seat gives a
// new window before it hears the pointer.
inline bool ShownAndFocused(QWidget* w) {
    return w->windowHandle() && w->windowHandle()->isExposed() &&
           QGuiApplication::focusWindow() == w->windowHandle();
}

// FindOrigin from the middle of an output of the size given, the pointer
// first put off the output so that it then enters the window.
inline std::optional<QPoint> FindOriginFromOff(
    PointerWatch& pointer, QSize output, const std::function<void(QPoint)>& move,
    const std::function<bool(const std::function<bool()>&, int)>& serve) {
    move({output.width() + 20, output.height() + 20});
    return FindOrigin(pointer, {output.width() / 2, output.height() / 2}, move, serve);
}

// A bare spot of the window's left half, away from its controls, where a
// press starts a drag of the test's own; (-1, -1) when there is none.
inline QPoint BareSpot(const QWidget* w) {
    for (int y = 4; y < w->height(); y += 4)
        for (int x = 4; x < w->width() / 2; x += 4)
            if (!w->childAt(QPoint(x, y)) && !w->childAt(QPoint(x + 40, y))) return {x, y};
    return {-1, -1};
}

// Where a drag of the test's own starts: the window's origin on the X screen
// and a bare spot of it.
struct DragStart {
    QPoint origin;
    QPoint bare;
};

// Reaches the window with the seat's pointer: waits until it is shown and
// focused, then finds its origin and a bare spot (move and serve as for
// FindOrigin). nullptr when all went well, else what failed, as a case
// reports it.
inline const char* ReachWindow(QWidget* w, PointerWatch& pointer, QSize output,
                               const std::function<void(QPoint)>& move,
                               const std::function<bool(const std::function<bool()>&, int)>& serve,
                               DragStart& start) {
    if (!serve([&] { return ShownAndFocused(w); }, 10000)) return "never focused";
    const std::optional<QPoint> found = FindOriginFromOff(pointer, output, move, serve);
    if (!found) return "pointer never over the window";
    start.origin = *found;
    start.bare = BareSpot(w);
    if (start.bare.x() < 0) return "no bare spot";
    return nullptr;
}

}  // namespace wayland_test

// What the Wayland cases on a seat share: races to drop or choose, and where
// the pointer is over the program's window.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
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
        }
        if (e->type() == QEvent::MouseButtonPress) pressed = true;
        return false;
    }
    QWidget* window_;
    QPoint seen;
    bool known = false;
    bool pressed = false;
};

}  // namespace wayland_test

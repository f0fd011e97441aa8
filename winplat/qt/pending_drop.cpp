/*
 * Gathers one drop's list piece by piece and settles it once. begin arms two timers, and add
 * restarts only the silence one, so a steady trickle still meets the overall limit. Completion,
 * timeout, excess bytes, a destroyed window and a newer drop all finish in end, which reports the
 * outcome through the wire.
 */
#include "pending_drop.h"

#include <utility>

#include "qt_private.h"

namespace winplat {

PendingDrop::PendingDrop(DropLimits limits) : limits_(limits) {
    for (QTimer* t : {&silence_, &overall_}) {
        t->setSingleShot(true);
        // A coarse timer may run that long by a twentieth more.
        t->setTimerType(Qt::PreciseTimer);
        connect(t, &QTimer::timeout, this, [this] { end(false); });
    }
    silence_.setInterval(limits_.silence);
    overall_.setInterval(limits_.overall);
}

unsigned PendingDrop::begin(QWidget* window, DropWire wire) {
    end(false);
    pending_ = true;
    serial_ += 1;
    list_.clear();
    target_ = window;
    wire_ = std::move(wire);
    if (window)
        gone_ = connect(window, &QObject::destroyed, this, [this, serial = serial_] {
            if (pending(serial)) end(false);
        });
    silence_.start();
    overall_.start();
    return serial_;
}

void PendingDrop::heard() {
    if (pending_) silence_.start();
}

// Subtracting keeps a huge n from overflowing a sum; with a bound of 10 and 8 bytes held, 2 more
// fit and 3 do not.
bool PendingDrop::wouldOverflow(qsizetype n) const { return n > limits_.maxBytes - list_.size(); }

bool PendingDrop::add(const char* bytes, qsizetype n) {
    if (!pending_) return false;
    if (wouldOverflow(n)) {
        end(false);
        return false;
    }
    list_.append(bytes, n);
    heard();
    return true;
}

void PendingDrop::end(bool whole) {
    if (!pending_) return;
    // Cleared before the callbacks, with the wire moved to a local, so a begin from
    // takeDroppedList finds nothing pending and tell still answers this drop's source.
    pending_ = false;
    silence_.stop();
    overall_.stop();
    disconnect(gone_);
    DropWire wire = std::exchange(wire_, DropWire{});
    const QByteArray list = std::exchange(list_, QByteArray());
    const QPointer<QWidget> target = std::exchange(target_, nullptr);
    if (wire.letGo) wire.letGo();
    bool taken = false;
    // The window may start a new drop from here.
    if (whole && target) {
        if (auto* t = dynamic_cast<FileDropTarget*>(target.data()))
            taken = t->takeDroppedList(list);
    }
    if (wire.tell) wire.tell(taken);
}

}  // namespace winplat

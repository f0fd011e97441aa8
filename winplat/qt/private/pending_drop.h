// The drop whose list is on its way, as both native drop readers (X11 and
// Wayland) keep it, and how such a drop ends.
//
// A source decides how fast and how much it sends; the window must neither
// wait for it nor hold whatever it sends. So a list is read within bounds:
// the source falls silent for too long, the whole list takes too long, or the
// list grows past what any real drop holds, and the drop is refused and its
// source told. One drop at a time: a new one gives up the one still pending,
// whose user has dragged anew.
#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace winplat {

struct DropLimits {
    // The longest the source may stay silent, restarted by each piece.
    std::chrono::milliseconds silence;
    // The longest one list may take, however steadily it comes.
    std::chrono::milliseconds overall;
    // The most a list may hold: ten thousand long names are about a megabyte.
    qsizetype maxBytes;
};

// The list may take half a minute in all, and hold 4 MiB.
inline constexpr std::chrono::milliseconds kDropOverall{30000};
inline constexpr qsizetype kDropMaxBytes = qsizetype(4) << 20;

// A reader's own hold on one drop's transfer.
struct DropWire {
    // Gives up what reads the transfer (a window, a pipe), before the names
    // are taken: the window may start a new drop from there.
    std::function<void()> letGo;
    // Tells the source whether the window took the names.
    std::function<void(bool taken)> tell;
};

// Needs the toolkit's event loop: its timers run there. Gone with the
// application, whose connection to the display is gone by then, it leaves
// a transfer still pending to its reader.
class PendingDrop : public QObject {
public:
    explicit PendingDrop(DropLimits limits);

    // A drop on window whose list is now asked for; a drop still pending is
    // given up first. The serial names the new drop.
    unsigned begin(QWidget* window, DropWire wire);
    bool pending() const { return pending_; }
    // Whether the drop serial names is still pending: a reader's events of a
    // drop that ended are ignored.
    bool pending(unsigned serial) const { return pending_ && serial_ == serial; }
    const QWidget* target() const { return pending_ ? target_.data() : nullptr; }

    // The source was heard from: its silence is counted anew.
    void heard();
    // Bytes of the list, the source heard from; false when they take the
    // list past its bound, the drop then refused.
    bool add(const char* bytes, qsizetype n);
    // Whether n more bytes would take the list past its bound.
    bool wouldOverflow(qsizetype n) const;
    // The drop ends: with the whole list, whose names the window is then
    // given, or without.
    void end(bool whole);

private:
    DropLimits limits_;
    bool pending_ = false;
    unsigned serial_ = 0;
    QByteArray list_;
    QPointer<QWidget> target_;
    QMetaObject::Connection gone_;
    DropWire wire_;
    QTimer silence_;
    QTimer overall_;
};

}  // namespace winplat

// Preloaded into a Qt program (LD_PRELOAD) to tell the benchmark when the
// program's window has painted, without anything in the program itself.
//
// The probe watches every event the application delivers. At the first paint
// of a window, and at the first paint after each drop, it queues a call that
// runs once the event loop is back, that is once the whole pass of painting
// and the flush to the screen are over, and writes a line to the descriptor
// named by QUILLORA_PROBE_FD:
//
//   paint NS MAXRSS_KIB      the first complete paint
//   drop SEEN_NS PAINTED_NS  a drop reached a widget, and the paint after it
//
// Times are CLOCK_MONOTONIC nanoseconds. With QUILLORA_PROBE_EXIT=1 the
// program ends at once after the first paint.
#include <QtGui/qguiapplication_platform.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void WriteLine(const char* line, int n) {
    static const int fd = [] {
        const char* v = std::getenv("QUILLORA_PROBE_FD");
        return v ? std::atoi(v) : -1;
    }();
    if (fd < 0 || n <= 0) return;
    for (int off = 0; off < n;) {
        const ssize_t w = ::write(fd, line + off, std::size_t(n - off));
        if (w <= 0) return;
        off += int(w);
    }
}

class Probe : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Probe(bool exitAfterPaint) : exitAfterPaint_(exitAfterPaint) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Drop) {
            SeeDrop();
        } else if (e->type() == QEvent::Paint && watched->isWidgetType() && !queued_ &&
                   (!firstPaintDone_ || awaitDropPaint_)) {
            queued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { PassOver(); }, Qt::QueuedConnection);
        }
        return false;
    }

    // A program may take an X drop before the toolkit makes a drop event of
    // it: the XdndDrop message itself is the drop then. Watched from the
    // first paint on, after any filter of the program's own, so that this
    // one sees the message first.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(ev)->type == xdndDrop_)
            SeeDrop();
        return false;
    }

private:
    void SeeDrop() {
        // One drop, however many ways it is seen.
        if (awaitDropPaint_) return;
        dropSeen_ = NowNs();
        awaitDropPaint_ = true;
    }

    void WatchXdnd() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return;
        const char name[] = "XdndDrop";
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        if (!r) return;
        xdndDrop_ = r->atom;
        std::free(r);
        qGuiApp->installNativeEventFilter(this);
    }

    void PassOver() {
        const long long t = NowNs();
        queued_ = false;
        char line[128];
        if (!firstPaintDone_) {
            firstPaintDone_ = true;
            WatchXdnd();
            rusage ru{};
            getrusage(RUSAGE_SELF, &ru);
            WriteLine(line, std::snprintf(line, sizeof line, "paint %lld %ld\n", t, ru.ru_maxrss));
            if (exitAfterPaint_) ::_exit(0);
        }
        if (awaitDropPaint_) {
            awaitDropPaint_ = false;
            WriteLine(line, std::snprintf(line, sizeof line, "drop %lld %lld\n", dropSeen_, t));
        }
    }

    bool exitAfterPaint_;
    bool firstPaintDone_ = false;
    bool awaitDropPaint_ = false;
    bool queued_ = false;
    long long dropSeen_ = 0;
    xcb_atom_t xdndDrop_ = XCB_ATOM_NONE;
};

void Install() {
    const char* exitFlag = std::getenv("QUILLORA_PROBE_EXIT");
    auto* probe = new Probe(exitFlag && exitFlag[0] == '1');
    QCoreApplication::instance()->installEventFilter(probe);
}

// Runs as the library is loaded, before the program's main: the probe is put
// in place by the application object's constructor.
[[gnu::constructor]] void Register() { qAddPreRoutine(&Install); }

}  // namespace

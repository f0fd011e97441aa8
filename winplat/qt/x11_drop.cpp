// The names of a drop on X11, read without waiting in the event loop.
//
// The toolkit reads a drop's data with a synchronous selection conversion:
// the window neither repaints nor answers until the source does or the
// toolkit's time-out passes. Here the XdndDrop on a window that took the drag
// is caught before the toolkit sees it; the toolkit's drag ends as if the
// source had left, and the list comes through events of the toolkit's own
// connection, to an unmapped window of ours, while the event loop runs on,
// within the bounds of a pending drop (pending_drop.h).
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "pending_drop.h"
#include "qt_private.h"

namespace winplat {

namespace {

// The toolkit waits as long for a selection's owner to answer; here the
// wait starts again with each piece of a list sent in pieces.
constexpr std::chrono::milliseconds kAnswerTimeout{5000};
// The highest protocol version the toolkit takes a drag of.
constexpr uint32_t kXdndVersion = 5;
// As many types as the toolkit reads from a source's type list.
constexpr uint32_t kMaxTypes = 100;
// Longs (four bytes) a property is read in at a time.
constexpr uint32_t kReadLongs = 1u << 18;

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;
constexpr xcb_timestamp_t kCurrentTime = XCB_CURRENT_TIME;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : kNoAtom;
}

struct Atoms {
    xcb_atom_t enter, leave, drop, finished, selection, typeList, proxy, actionCopy, uriList, incr;
    explicit Atoms(xcb_connection_t* c)
        : enter(internAtom(c, "XdndEnter")),
          leave(internAtom(c, "XdndLeave")),
          drop(internAtom(c, "XdndDrop")),
          finished(internAtom(c, "XdndFinished")),
          selection(internAtom(c, "XdndSelection")),
          typeList(internAtom(c, "XdndTypeList")),
          proxy(internAtom(c, "XdndProxy")),
          actionCopy(internAtom(c, "XdndActionCopy")),
          uriList(internAtom(c, "text/uri-list")),
          incr(internAtom(c, "INCR")) {}
};

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

PropertyReply getProperty(xcb_connection_t* c, bool remove, xcb_window_t w, xcb_atom_t property,
                          xcb_atom_t type, uint32_t offset, uint32_t longs) {
    return PropertyReply(
        xcb_get_property_reply(c, xcb_get_property(c, remove, w, property, type, offset, longs),
                               nullptr),
        &std::free);
}

// The window a source named as the one to send its messages to, if it names
// one that names itself, as the toolkit answers sources.
xcb_window_t proxyOf(xcb_connection_t* c, const Atoms& a, xcb_window_t w) {
    const auto first = [&](xcb_window_t of) -> xcb_window_t {
        const PropertyReply r = getProperty(c, false, of, a.proxy, XCB_ATOM_WINDOW, 0, 1);
        if (!r || r->type != XCB_ATOM_WINDOW || r->format != 32 ||
            xcb_get_property_value_length(r.get()) < 4)
            return kNoWindow;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    };
    const xcb_window_t proxy = first(w);
    return proxy != kNoWindow && first(proxy) == proxy ? proxy : kNoWindow;
}

// Sends a client message. Its failure, the window gone meanwhile, is nobody's
// fault: the error is dropped instead of reaching the toolkit's error report.
void sendMessage(xcb_connection_t* c, xcb_window_t to, const xcb_client_message_event_t& m) {
    const xcb_void_cookie_t cookie = xcb_send_event_checked(c, 0, to, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&m));
    xcb_discard_reply(c, cookie.sequence);
}

xcb_client_message_event_t clientMessage(xcb_window_t window, xcb_atom_t type) {
    xcb_client_message_event_t m;
    std::memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = type;
    return m;
}

class X11DropReader : public QObject, public QAbstractNativeEventFilter {
public:
    X11DropReader(xcb_connection_t* c, QObject* parent)
        : QObject(parent), c_(c), a_(c), drop_({kAnswerTimeout, kDropOverall, kDropMaxBytes}) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        switch (e->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                if (m->format != 32) return false;
                if (m->type == a_.enter) entered(m);
                if (m->type == a_.leave && m->window == drag_.window) drag_ = Drag{};
                return m->type == a_.drop && dropped(m);
            }
            case XCB_SELECTION_NOTIFY: {
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
                if (!fetching() || n->requestor != fetch_.requestor) return false;
                answered(n);
                return true;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                if (!fetching() || n->window != fetch_.requestor) return false;
                if (fetch_.incremental && n->atom == a_.selection &&
                    n->state == XCB_PROPERTY_NEW_VALUE)
                    pieceCame();
                return true;
            }
            default:
                return false;
        }
    }

private:
    // The drag over one of our windows, as its source announced it.
    struct Drag {
        xcb_window_t window = kNoWindow;
        xcb_window_t source = kNoWindow;
        bool offersList = false;  // text/uri-list itself, the type the toolkit reads first
    };

    // How the list of the pending drop comes.
    struct Fetch {
        unsigned serial = 0;
        xcb_window_t requestor = kNoWindow;
        bool incremental = false;
    };

    bool fetching() const { return drop_.pending(fetch_.serial); }

    void entered(const xcb_client_message_event_t* m) {
        drag_ = Drag{};
        if ((m->data.data32[1] >> 24) > kXdndVersion) return;
        drag_.window = m->window;
        drag_.source = m->data.data32[0];
        if (m->data.data32[1] & 1) {
            const PropertyReply r =
                getProperty(c_, false, drag_.source, a_.typeList, XCB_ATOM_ATOM, 0, kMaxTypes);
            if (r && r->format == 32) {
                const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
                const int n = xcb_get_property_value_length(r.get()) / 4;
                for (int k = 0; k < n; ++k) drag_.offersList |= types[k] == a_.uriList;
            }
        } else {
            for (int k = 2; k < 5; ++k) drag_.offersList |= m->data.data32[k] == a_.uriList;
        }
    }

    bool dropped(const xcb_client_message_event_t* m) {
        const Drag drag = std::exchange(drag_, Drag{});
        if (m->window != drag.window || m->data.data32[0] != drag.source || !drag.offersList)
            return false;
        QWidget* widget = QWidget::find(WId(m->window));
        auto* target = dynamic_cast<FileDropTarget*>(widget);
        if (!target || !target->dropWanted()) return false;

        // One list at a time: a drop still waiting for its list is given up.
        drop_.end(false);
        // The toolkit's drag ends as though the source had left.
        xcb_client_message_event_t leave = clientMessage(m->window, a_.leave);
        leave.data.data32[0] = drag.source;
        sendMessage(c_, m->window, leave);

        // A window of its own for each drop: a late answer to an earlier one
        // finds its window gone.
        const xcb_window_t requestor = xcb_generate_id(c_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, requestor, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        const xcb_window_t proxy = proxyOf(c_, a_, drag.source);
        const xcb_window_t answerTo = proxy != kNoWindow ? proxy : drag.source;
        DropWire wire;
        wire.letGo = [c = c_, requestor] { xcb_destroy_window(c, requestor); };
        // The source hears whether the window took the drop.
        wire.tell = [this, window = m->window, source = drag.source, answerTo](bool taken) {
            xcb_client_message_event_t finished = clientMessage(source, a_.finished);
            finished.data.data32[0] = window;
            finished.data.data32[1] = taken ? 1 : 0;
            finished.data.data32[2] = taken ? a_.actionCopy : kNoAtom;
            sendMessage(c_, answerTo, finished);
            xcb_flush(c_);
        };
        fetch_ = Fetch{};
        fetch_.requestor = requestor;
        fetch_.serial = drop_.begin(widget, std::move(wire));
        // The drop's time names it to the source, which may be dragging anew.
        const xcb_timestamp_t time =
            m->data.data32[2] ? xcb_timestamp_t(m->data.data32[2]) : kCurrentTime;
        xcb_convert_selection(c_, requestor, a_.selection, a_.uriList, a_.selection, time);
        xcb_flush(c_);
        return true;
    }

    void answered(const xcb_selection_notify_event_t* n) {
        if (n->property == kNoAtom) return drop_.end(false);
        xcb_atom_t type = kNoAtom;
        QByteArray bytes;
        if (!takeProperty(&bytes, &type)) {
            drop_.end(false);
        } else if (type == a_.incr) {
            // Taking the property asked for the first piece.
            fetch_.incremental = true;
            drop_.heard();
        } else if (drop_.add(bytes.constData(), bytes.size())) {
            drop_.end(true);
        }
    }

    void pieceCame() {
        xcb_atom_t type = kNoAtom;
        QByteArray piece;
        if (!takeProperty(&piece, &type))
            drop_.end(false);
        else if (piece.isEmpty())
            drop_.end(true);
        else
            drop_.add(piece.constData(), piece.size());
    }

    // Reads and deletes the requestor's property; taking it is what asks an
    // incremental source for its next piece. False when it cannot be read, or
    // would take the list past its bound: it is then read no further.
    bool takeProperty(QByteArray* bytes, xcb_atom_t* type) {
        // The offset counts longs, four bytes each.
        for (uint32_t offset = 0;;) {
            const PropertyReply r = getProperty(c_, true, fetch_.requestor, a_.selection,
                                                XCB_GET_PROPERTY_TYPE_ANY, offset, kReadLongs);
            if (!r) return false;
            *type = r->type;
            const int n = xcb_get_property_value_length(r.get());
            if (drop_.wouldOverflow(bytes->size() + n)) return false;
            bytes->append(static_cast<const char*>(xcb_get_property_value(r.get())), n);
            if (r->bytes_after == 0) return true;
            offset += uint32_t(n) / 4;
        }
    }

    xcb_connection_t* c_;
    const Atoms a_;
    Drag drag_;
    Fetch fetch_;
    PendingDrop drop_;
};

}  // namespace

void watchX11Drops() {
    // One for the application, which owns it.
    static QPointer<X11DropReader> reader;
    if (reader || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    reader = new X11DropReader(c, qGuiApp);
    qGuiApp->installNativeEventFilter(reader.data());
}

}  // namespace winplat

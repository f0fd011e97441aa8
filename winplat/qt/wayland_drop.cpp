// The names of a drop on Wayland, read without waiting in the event loop.
//
// The toolkit reads a drop's data from a pipe it polls on the GUI thread,
// giving up only after a second without a byte: the window neither repaints
// nor answers meanwhile. Here the program has data devices of its own on the
// toolkit's connection, with their own event queue; it takes the drags its
// file windows (the program's only drop targets) want, and at the drop reads
// the list from a pipe through the event loop, as the X11 reader does, within
// the bounds of a pending drop (pending_drop.h).
//
// Which of a client's data devices a compositor hands a drag to, the protocol
// leaves open: weston and mutter hand it to the one made last, KWin to the
// one made first, sway to every one. So the program makes one device as soon
// as the toolkit has connected, before the toolkit makes its own, and one
// after: the toolkit's is neither the first nor the last, and a drag from
// another program reaches it only where the compositor hands it to all. The
// first one is made from wl_display_connect, which the program's executable
// takes over (the toolkit gives no moment between its connection and its
// first look at the compositor's globals). There the toolkit's drop is
// accepted without being read, or, from a drag of the program's own, read
// from the memory it is in.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "pending_drop.h"
#include "qt_private.h"

namespace winplat {

namespace {

// As long as the X11 reader waits: longer than the toolkit here (a second),
// so that a source writing in bursts is not cut off.
constexpr std::chrono::milliseconds kPieceTimeout{5000};
// Read from the pipe at a time: a source that writes without end leaves
// the event loop its turn between reads.
constexpr qsizetype kReadsAtOnce = 64 * 1024;
// The protocol version that has drag actions and the finishing of a drop.
constexpr uint32_t kActionsVersion = 3;
constexpr const char kUriList[] = "text/uri-list";

// The seat and data device manager the program's devices come from, bound
// on a queue of the program's own.
struct SeatBinding {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    wl_data_device_manager* manager = nullptr;
    wl_seat* seat = nullptr;
    // Made as soon as the toolkit had connected, before its own.
    wl_data_device* first = nullptr;
};

SeatBinding& theBinding() {
    static SeatBinding binding;
    return binding;
}

// Binds the seat and the manager on a queue of their own; false when the
// compositor lacks either.
bool bindSeat(SeatBinding& b, wl_display* display) {
    b.display = display;
    b.queue = wl_display_create_queue(display);
    if (!b.queue) return false;
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!wrapped) return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), b.queue);
    b.registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    if (!b.registry) return false;
    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
            auto* self = static_cast<SeatBinding*>(data);
            if (!self->manager && std::strcmp(iface, wl_data_device_manager_interface.name) == 0)
                self->manager = static_cast<wl_data_device_manager*>(
                    wl_registry_bind(r, name, &wl_data_device_manager_interface,
                                     std::min(version, kActionsVersion)));
            // The first seat, the one a drag with a pointer comes on.
            if (!self->seat && std::strcmp(iface, wl_seat_interface.name) == 0)
                self->seat =
                    static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(b.registry, &registryListener, &b);
    return wl_display_roundtrip_queue(display, b.queue) >= 0 && b.manager && b.seat;
}

wl_surface* surfaceOf(QWindow* w) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native && w && w->handle()
               ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", w))
               : nullptr;
}

// The file window whose surface a drag is over, if it is one.
QWidget* windowOfSurface(wl_surface* surface) {
    if (!surface) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!dynamic_cast<FileDropTarget*>(w)) continue;
        if (surfaceOf(w->windowHandle()) == surface) return w;
    }
    return nullptr;
}

class WaylandDropReader : public QObject {
public:
    WaylandDropReader(wl_display* display, QObject* parent)
        : QObject(parent), display_(display), drop_({kPieceTimeout, kDropOverall, kDropMaxBytes}) {}

    // Gone with the application, whose connection is gone by then: only the
    // pipe of a pending drop is ours to close.
    ~WaylandDropReader() override {
        if (fetching()) {
            fetch_.notifier.reset();
            close(fetch_.fd);
        }
    }

    // Takes the device made before the toolkit's, if it was made on this
    // connection, and makes one after; false when the compositor lacks
    // what they need.
    bool start() {
        SeatBinding& early = theBinding();
        if (early.display == display_ && early.manager && early.seat) {
            binding_ = early;
        } else if (!bindSeat(binding_, display_)) {
            return false;
        }
        devices_[0].device = binding_.display == early.display ? early.first : nullptr;
        devices_[1].device =
            wl_data_device_manager_get_data_device(binding_.manager, binding_.seat);
        if (!devices_[1].device) return false;
        static const wl_data_device_listener deviceListener = {
            [](void* data, wl_data_device*, wl_data_offer* offer) {
                auto* d = static_cast<Device*>(data);
                d->reader->offered(offer);
            },
            [](void* data, wl_data_device*, uint32_t serial, wl_surface* surface, wl_fixed_t,
               wl_fixed_t, wl_data_offer* offer) {
                auto* d = static_cast<Device*>(data);
                d->reader->entered(*d, serial, surface, offer);
            },
            [](void* data, wl_data_device*) {
                auto* d = static_cast<Device*>(data);
                d->reader->forgetDrag(*d);
            },
            [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
            [](void* data, wl_data_device*) {
                auto* d = static_cast<Device*>(data);
                d->reader->dropped(*d);
            },
            [](void* data, wl_data_device*, wl_data_offer* offer) {
                // The clipboard is the toolkit's: the offer is kept until the
                // next, as a client does, and never read.
                auto* d = static_cast<Device*>(data);
                d->reader->forgetOffer(offer);
                if (d->selection) wl_data_offer_destroy(d->selection);
                d->selection = offer;
            }};
        for (Device& d : devices_) {
            d.reader = this;
            if (d.device) wl_data_device_add_listener(d.device, &deviceListener, &d);
        }
        wl_display_flush(display_);
        // The toolkit's thread reads the connection; what it read for this
        // queue is handled whenever the event loop wakes or goes idle.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
        if (!dispatcher) return false;
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { dispatch(); });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { dispatch(); });
        return true;
    }

    void dispatch() {
        if (dispatching_) return;
        dispatching_ = true;
        wl_display_dispatch_queue_pending(display_, binding_.queue);
        dispatching_ = false;
    }

    // Whether this device took the drag now ending over window, or its list
    // is being read: the toolkit's drop there is then not read again.
    bool handles(const QWidget* window) {
        dispatch();
        for (const Device& d : devices_)
            if (d.drag.offer && d.drag.target == window) return true;
        return window && drop_.target() == window;
    }

    // A drop on window that the toolkit reads itself: the reader's read of
    // it, if it began one, is given up without a word to the window.
    void leave(const QWidget* window) {
        dispatch();
        if (window && drop_.target() == window) drop_.end(false);
    }

private:
    // A drag's offer, as the source described it.
    struct Offer {
        wl_data_offer* offer = nullptr;
        bool offersList = false;
        uint32_t sourceActions = 0;
        bool actionsKnown = false;
    };

    // The drag over one of our surfaces.
    struct Drag {
        wl_data_offer* offer = nullptr;
        QPointer<QWidget> target;
        bool wanted = false;
    };

    // One of the program's data devices and the drag it was handed.
    struct Device {
        WaylandDropReader* reader = nullptr;
        wl_data_device* device = nullptr;
        Drag drag;
        wl_data_offer* selection = nullptr;
    };

    // The pipe the list of the pending drop comes through.
    struct Fetch {
        unsigned serial = 0;
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    bool fetching() const { return drop_.pending(fetch_.serial); }

    static void offerType(void* data, wl_data_offer* offer, const char* type) {
        auto* self = static_cast<WaylandDropReader*>(data);
        if (self->offer_.offer == offer && std::strcmp(type, kUriList) == 0)
            self->offer_.offersList = true;
    }
    static void offerActions(void* data, wl_data_offer* offer, uint32_t actions) {
        auto* self = static_cast<WaylandDropReader*>(data);
        if (self->offer_.offer != offer) return;
        self->offer_.sourceActions = actions;
        self->offer_.actionsKnown = true;
    }

    void offered(wl_data_offer* offer) {
        // An offer that neither a drag nor the clipboard took is not ours to keep.
        bool named = false;
        for (const Device& d : devices_)
            named = named || offer_.offer == d.drag.offer || offer_.offer == d.selection;
        if (offer_.offer && !named) wl_data_offer_destroy(offer_.offer);
        offer_ = Offer{};
        offer_.offer = offer;
        static const wl_data_offer_listener listener = {&WaylandDropReader::offerType,
                                                        &WaylandDropReader::offerActions,
                                                        [](void*, wl_data_offer*, uint32_t) {}};
        wl_data_offer_add_listener(offer, &listener, this);
    }

    void forgetOffer(wl_data_offer* offer) {
        if (offer && offer_.offer == offer) offer_ = Offer{};
    }

    void entered(Device& d, uint32_t serial, wl_surface* surface, wl_data_offer* offer) {
        forgetDrag(d);
        Drag& drag = d.drag;
        if (!offer) return;
        const Offer described = offer_.offer == offer ? offer_ : Offer{offer};
        forgetOffer(offer);
        drag.offer = offer;
        drag.target = windowOfSurface(surface);
        auto* target = dynamic_cast<FileDropTarget*>(drag.target.data());
        // A source of the protocol's versions before drag actions announces
        // none (the compositor passes on 0): its drags are copies.
        const bool copies = !described.actionsKnown || described.sourceActions == 0 ||
                            (described.sourceActions & WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        // Taken as a copy only, as by the toolkit's drag handlers: a move
        // would tell the source it may delete its files.
        drag.wanted = target && described.offersList && copies && target->filesWanted();
        wl_data_offer_accept(offer, serial, drag.wanted ? kUriList : nullptr);
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= kActionsVersion) {
            const uint32_t copy = WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;
            wl_data_offer_set_actions(offer, drag.wanted ? copy : 0, drag.wanted ? copy : 0);
        }
        wl_display_flush(display_);
    }

    void forgetDrag(Device& d) {
        if (d.drag.offer) wl_data_offer_destroy(d.drag.offer);
        d.drag = Drag{};
        wl_display_flush(display_);
    }

    void dropped(Device& d) {
        Drag drag = std::exchange(d.drag, Drag{});
        if (!drag.offer) return;
        // The same drag handed to the program's other device too (sway hands
        // it to each): its drop, which comes next, is this one. Its offer is
        // kept until this one is told, since a compositor may end the drag
        // when any of them goes.
        std::vector<wl_data_offer*> twins;
        for (Device& other : devices_)
            if (&other != &d && other.drag.offer && other.drag.target == drag.target)
                twins.push_back(std::exchange(other.drag, Drag{}).offer);
        auto* target = dynamic_cast<FileDropTarget*>(drag.target.data());
        int fds[2] = {-1, -1};
        if (!drag.wanted || !target || !target->filesWanted() ||
            pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            // The source hears that the drop was refused.
            wl_data_offer_destroy(drag.offer);
            for (wl_data_offer* twin : twins) wl_data_offer_destroy(twin);
            wl_display_flush(display_);
            return;
        }
        // One list at a time: a drop still waiting for its list is given up.
        drop_.end(false);
        wl_data_offer_receive(drag.offer, kUriList, fds[1]);
        wl_display_flush(display_);
        close(fds[1]);

        DropWire wire;
        wire.letGo = [this] {
            fetch_.notifier.reset();
            close(std::exchange(fetch_.fd, -1));
        };
        // The source hears that the drop was taken, or, the offer gone
        // unfinished, that it was not.
        wire.tell = [this, offer = drag.offer, twins](bool taken) {
            if (taken &&
                wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= kActionsVersion)
                wl_data_offer_finish(offer);
            wl_data_offer_destroy(offer);
            for (wl_data_offer* twin : twins) wl_data_offer_destroy(twin);
            wl_display_flush(display_);
        };
        fetch_.fd = fds[0];
        fetch_.serial = drop_.begin(drag.target.data(), std::move(wire));
        fetch_.notifier = std::make_unique<QSocketNotifier>(fetch_.fd, QSocketNotifier::Read);
        connect(fetch_.notifier.get(), &QSocketNotifier::activated, this, [this] { readable(); });
    }

    // Reads what the pipe holds now; a source may write its list in bursts,
    // so an empty pipe only means more is to come. Only its end ends the list.
    void readable() {
        char buf[4096];
        for (qsizetype got = 0; fetching() && got < kReadsAtOnce;) {
            const ssize_t n = ::read(fetch_.fd, buf, sizeof buf);
            if (n > 0) {
                got += n;
                drop_.add(buf, n);
                continue;
            }
            if (n == 0) return drop_.end(true);
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return;
            return drop_.end(false);
        }
    }

    wl_display* display_;
    SeatBinding binding_;
    // Made before the toolkit's and after it.
    std::array<Device, 2> devices_;
    Offer offer_;  // the latest, until a drag or the clipboard names it
    Fetch fetch_;
    bool dispatching_ = false;
    PendingDrop drop_;
};

// One for the application, which owns it.
QPointer<WaylandDropReader>& theReader() {
    static QPointer<WaylandDropReader> reader;
    return reader;
}

}  // namespace

void watchWaylandDrops() {
    QPointer<WaylandDropReader>& reader = theReader();
    static bool tried = false;
    if (reader || tried || !qGuiApp || QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    tried = true;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
               : nullptr;
    if (!display) return;
    auto* r = new WaylandDropReader(display, qGuiApp);
    if (!r->start()) {
        delete r;
        return;
    }
    reader = r;
}

bool waylandReadsDropOn(const QWidget* window) {
    WaylandDropReader* reader = theReader();
    return reader && reader->handles(window);
}

void waylandLeavesDropOn(const QWidget* window) {
    if (WaylandDropReader* reader = theReader()) reader->leave(window);
}

}  // namespace winplat

// The toolkit's connection, as it makes it: the program's first data device is
// made here, before the toolkit looks at the compositor's globals and makes
// its own. The executable exports this name, so that the toolkit's platform
// plugin, loaded later, comes here rather than to libwayland.
extern "C" wl_display* wl_display_connect(const char* name) {
    using Connect = wl_display* (*)(const char*);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "wl_display_connect"));
    wl_display* display = real ? real(name) : nullptr;
    static bool made = false;
    if (!display || std::exchange(made, true)) return display;
    winplat::SeatBinding& b = winplat::theBinding();
    if (winplat::bindSeat(b, display)) {
        b.first = wl_data_device_manager_get_data_device(b.manager, b.seat);
        wl_display_flush(display);
    }
    return display;
}

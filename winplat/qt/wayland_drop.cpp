// The names of a drop on Wayland, read without waiting in the event loop.
//
// The toolkit reads a drop's data from a pipe it polls on the GUI thread,
// giving up only after a second without a byte: the window neither repaints
// nor answers meanwhile. Here the program has a data device of its own on the
// toolkit's connection, with its own event queue. Weston hands a drag to one
// data device of a client, the one made last, so the drags over the program's
// windows come to this one (its file windows are the program's only drop
// targets); it takes those they want, and at the drop reads the list from a
// pipe through the event loop, as the X11 reader does, within the bounds of a
// pending drop (pending_drop.h). A compositor that
// hands the drag to every device gives the toolkit's the same drag: its drop
// is then accepted without being read.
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
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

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

    // Binds the device on a queue of its own; false when the compositor lacks
    // what it needs.
    bool start() {
        queue_ = wl_display_create_queue(display_);
        if (!queue_) return false;
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        if (!wrapped) return false;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
        registry_ = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        if (!registry_) return false;
        static const wl_registry_listener registryListener = {
            [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
                auto* self = static_cast<WaylandDropReader*>(data);
                if (!self->manager_ &&
                    std::strcmp(iface, wl_data_device_manager_interface.name) == 0)
                    self->manager_ = static_cast<wl_data_device_manager*>(
                        wl_registry_bind(r, name, &wl_data_device_manager_interface,
                                         std::min(version, kActionsVersion)));
                // The first seat, the one a drag with a pointer comes on.
                if (!self->seat_ && std::strcmp(iface, wl_seat_interface.name) == 0)
                    self->seat_ =
                        static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &registryListener, this);
        if (wl_display_roundtrip_queue(display_, queue_) < 0 || !manager_ || !seat_) return false;
        device_ = wl_data_device_manager_get_data_device(manager_, seat_);
        if (!device_) return false;
        static const wl_data_device_listener deviceListener = {
            [](void* data, wl_data_device*, wl_data_offer* offer) {
                static_cast<WaylandDropReader*>(data)->offered(offer);
            },
            [](void* data, wl_data_device*, uint32_t serial, wl_surface* surface, wl_fixed_t,
               wl_fixed_t, wl_data_offer* offer) {
                static_cast<WaylandDropReader*>(data)->entered(serial, surface, offer);
            },
            [](void* data, wl_data_device*) {
                static_cast<WaylandDropReader*>(data)->forgetDrag();
            },
            [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
            [](void* data, wl_data_device*) { static_cast<WaylandDropReader*>(data)->dropped(); },
            [](void* data, wl_data_device*, wl_data_offer* offer) {
                // The clipboard is the toolkit's: the offer is kept until the
                // next, as a client does, and never read.
                auto* self = static_cast<WaylandDropReader*>(data);
                self->forgetOffer(offer);
                if (self->selection_) wl_data_offer_destroy(self->selection_);
                self->selection_ = offer;
            }};
        wl_data_device_add_listener(device_, &deviceListener, this);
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
        wl_display_dispatch_queue_pending(display_, queue_);
        dispatching_ = false;
    }

    // Whether this device took the drag now ending over window, or its list
    // is being read: the toolkit's drop there is then not read again.
    bool handles(const QWidget* window) {
        dispatch();
        return (drag_.offer && drag_.target == window) || (window && drop_.target() == window);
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
        if (offer_.offer && offer_.offer != drag_.offer && offer_.offer != selection_)
            wl_data_offer_destroy(offer_.offer);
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

    void entered(uint32_t serial, wl_surface* surface, wl_data_offer* offer) {
        forgetDrag();
        if (!offer) return;
        const Offer described = offer_.offer == offer ? offer_ : Offer{offer};
        forgetOffer(offer);
        drag_.offer = offer;
        drag_.target = windowOfSurface(surface);
        auto* target = dynamic_cast<FileDropTarget*>(drag_.target.data());
        // A source of the protocol's versions before drag actions announces
        // none (the compositor passes on 0): its drags are copies.
        const bool copies = !described.actionsKnown || described.sourceActions == 0 ||
                            (described.sourceActions & WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        // Taken as a copy only, as by the toolkit's drag handlers: a move
        // would tell the source it may delete its files.
        drag_.wanted = target && described.offersList && copies && target->filesWanted();
        wl_data_offer_accept(offer, serial, drag_.wanted ? kUriList : nullptr);
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= kActionsVersion) {
            const uint32_t copy = WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;
            wl_data_offer_set_actions(offer, drag_.wanted ? copy : 0, drag_.wanted ? copy : 0);
        }
        wl_display_flush(display_);
    }

    void forgetDrag() {
        if (drag_.offer) wl_data_offer_destroy(drag_.offer);
        drag_ = Drag{};
        wl_display_flush(display_);
    }

    void dropped() {
        Drag drag = std::exchange(drag_, Drag{});
        if (!drag.offer) return;
        auto* target = dynamic_cast<FileDropTarget*>(drag.target.data());
        int fds[2] = {-1, -1};
        if (!drag.wanted || !target || !target->filesWanted() ||
            pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            // The source hears that the drop was refused.
            wl_data_offer_destroy(drag.offer);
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
        wire.tell = [this, offer = drag.offer](bool taken) {
            if (taken &&
                wl_proxy_get_version(reinterpret_cast<wl_proxy*>(offer)) >= kActionsVersion)
                wl_data_offer_finish(offer);
            wl_data_offer_destroy(offer);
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
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_data_device_manager* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_data_device* device_ = nullptr;
    wl_data_offer* selection_ = nullptr;
    Offer offer_;  // the latest, until a drag or the clipboard names it
    Drag drag_;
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

}  // namespace winplat

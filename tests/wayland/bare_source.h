// A bare drag source of the Wayland drop tests, on the toolkit's connection
// with a queue of its own: a seat, its pointer for the button's serial, a
// data device and a data source offering a text/uri-list. A compositor starts
// a drag only from a client's surface under a held button, with that
// button's serial; the source's device is let go once the drag has started,
// so that the drag enters the device the window reads with.
#pragma once

#include <errno.h>
#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace wayland_test {

class BareSource {
public:
    // What the source does with the pipe it is handed: never writes it; writes
    // the list; writes it in two bursts a fifth of a second apart; or writes
    // without end from a thread of its own until the pipe is closed, or a
    // ceiling that only a reader without bounds reaches.
    enum class Writes { Never, List, Bursts, Endless };
    static constexpr std::size_t kEndlessCeiling = std::size_t(512) << 20;

    // announcesActions false: a source of the protocol's second version,
    // before drag actions (which it cannot announce) came.
    explicit BareSource(bool announcesActions = true) : announcesActions_(announcesActions) {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        display_ = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
        if (!display_) return;
        queue_ = wl_display_create_queue(display_);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
        registry_ = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        static const wl_registry_listener registryListener = {
            [](void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
                auto* self = static_cast<BareSource*>(data);
                if (!self->manager_ && std::strcmp(iface, "wl_data_device_manager") == 0)
                    self->manager_ = static_cast<wl_data_device_manager*>(
                        wl_registry_bind(r, name, &wl_data_device_manager_interface,
                                         std::min(version, self->announcesActions_ ? 3u : 2u)));
                if (!self->seat_ && std::strcmp(iface, "wl_seat") == 0)
                    self->seat_ =
                        static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry_, &registryListener, this);
        wl_display_roundtrip_queue(display_, queue_);
        if (!manager_ || !seat_) return;
        pointer_ = wl_seat_get_pointer(seat_);
        static const wl_pointer_listener pointerListener = {
            [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
            [](void*, wl_pointer*, uint32_t, wl_surface*) {},
            [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
            [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
                auto* self = static_cast<BareSource*>(data);
                if (state == WL_POINTER_BUTTON_STATE_PRESSED) self->pressSerial_ = serial;
            },
            [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
            // Later events, of versions above the seat's.
            nullptr, nullptr, nullptr, nullptr, nullptr};
        wl_pointer_add_listener(pointer_, &pointerListener, this);
        wl_display_roundtrip_queue(display_, queue_);
    }

    bool ready() const { return manager_ && pointer_; }
    bool pressed() const { return pressSerial_ != 0; }
    void dispatch() { wl_display_dispatch_queue_pending(display_, queue_); }

    ~BareSource() {
        stop_ = true;
        if (writer_.joinable()) writer_.join();
    }

    void startDrag(QWindow* origin, Writes writes, const std::string& list) {
        finished_ = cancelled_ = false;
        heldFd_ = -1;
        device_ = wl_data_device_manager_get_data_device(manager_, seat_);
        // The clipboard's offer, which the new device is sent at once, comes
        // before the device goes.
        wl_display_roundtrip_queue(display_, queue_);
        writes_ = writes;
        list_ = list;
        auto* surface = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", origin));
        source_ = wl_data_device_manager_create_data_source(manager_);
        static const wl_data_source_listener sourceListener = {
            [](void*, wl_data_source*, const char*) {},
            [](void* data, wl_data_source*, const char*, int32_t fd) {
                auto* self = static_cast<BareSource*>(data);
                if (self->writes_ == Writes::List) {
                    (void)!write(fd, self->list_.data(), self->list_.size());
                    close(fd);
                } else if (self->writes_ == Writes::Bursts) {
                    const std::size_t half = self->list_.size() / 2;
                    (void)!write(fd, self->list_.data(), half);
                    QTimer::singleShot(200, [fd, rest = self->list_.substr(half)] {
                        (void)!write(fd, rest.data(), rest.size());
                        close(fd);
                    });
                } else if (self->writes_ == Writes::Endless) {
                    self->writer_ = std::thread([self, fd] { self->writeEndlessly(fd); });
                } else {
                    // Kept open and never written, as a stuck source does.
                    self->heldFd_ = fd;
                }
            },
            [](void* data, wl_data_source*) { static_cast<BareSource*>(data)->cancelled_ = true; },
            [](void*, wl_data_source*) {},
            [](void* data, wl_data_source*) { static_cast<BareSource*>(data)->finished_ = true; },
            [](void*, wl_data_source*, uint32_t) {}};
        wl_data_source_add_listener(source_, &sourceListener, this);
        wl_data_source_offer(source_, "text/uri-list");
        if (announcesActions_)
            wl_data_source_set_actions(source_, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
        wl_data_device_start_drag(device_, source_, surface, nullptr, pressSerial_);
        // So does the drag's first offer, made for this device.
        wl_display_roundtrip_queue(display_, queue_);
        wl_data_device_release(device_);
        device_ = nullptr;
        wl_display_flush(display_);
    }

    // Whether the source has handed out its pipe, and whether the window
    // still holds the pipe's other end, reading.
    bool handedPipe() const { return heldFd_ >= 0; }
    bool readerHolds() const {
        pollfd p{heldFd_, POLLOUT, 0};
        return heldFd_ >= 0 && poll(&p, 1, 0) >= 0 && !(p.revents & (POLLERR | POLLHUP));
    }
    bool finished() const { return finished_; }
    bool cancelled() const { return cancelled_; }
    // Whether the endless writer stopped, and what it had written by then.
    bool writerDone() const { return writerDone_; }
    std::size_t written() const { return written_; }

private:
    // Bytes of one name without end, no line of them ending: a reader without
    // bounds holds them all, and then has a single name to look at.
    void writeEndlessly(int fd) {
        const std::string block(64 * 1024, 'x');
        while (!stop_ && written_ < kEndlessCeiling) {
            const ssize_t n = write(fd, block.data(), block.size());
            if (n > 0) {
                written_ += std::size_t(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                if (p.revents & (POLLERR | POLLHUP)) break;
            } else if (!(n < 0 && errno == EINTR)) {
                break;
            }
        }
        close(fd);
        writerDone_ = true;
    }

    bool announcesActions_ = true;
    std::thread writer_;
    std::atomic<bool> stop_{false}, writerDone_{false};
    std::atomic<std::size_t> written_{0};
    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_data_device_manager* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_data_device* device_ = nullptr;
    wl_data_source* source_ = nullptr;
    uint32_t pressSerial_ = 0;
    Writes writes_ = Writes::Never;
    std::string list_;
    int heldFd_ = -1;
    bool finished_ = false, cancelled_ = false;
};

}  // namespace wayland_test

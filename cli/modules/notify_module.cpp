// The notification module's entry point: watch --notify's desktop
// notifications, through the freedesktop notification service on the
// session bus (org.freedesktop.Notifications.Notify). libdbus and its
// connection are loaded only by a watch that asks for them.
// Before libdbus, whose TRUE and FALSE are macros the tool's headers would
// meet as names.
#include "cli/modules/host.h"
// clang-format off
#include <dbus/dbus.h>
// clang-format on
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace qodds {
namespace {

// A service the bus starts on demand has this long to answer; so has one
// that is busy. Past it the notification counts as not taken.
constexpr int kAnswerMs = 5000;

// The bus takes UTF-8 only, and a string that is not ends the program in
// libdbus: bytes it would refuse are shown as '?'.
std::string Utf8Only(const std::string& s) {
    if (dbus_validate_utf8(s.c_str(), nullptr)) return s;
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return out;
}

// A service that shows markup in the body would take a horse's "<" for a
// tag.
std::string NoMarkup(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

class DbusNotifier final : public Notifier {
public:
    DbusNotifier(DBusConnection* conn, std::string appName)
        : conn_(conn), appName_(Utf8Only(appName)) {}
    ~DbusNotifier() override {
        for (Sent& s : sent_) {
            dbus_pending_call_cancel(s.call);
            dbus_pending_call_unref(s.call);
        }
        dbus_connection_close(conn_);
        dbus_connection_unref(conn_);
    }

    void Notify(const std::string& summary, const std::string& body) override {
        DBusMessage* m = dbus_message_new_method_call("org.freedesktop.Notifications",
                                                      "/org/freedesktop/Notifications",
                                                      "org.freedesktop.Notifications", "Notify");
        if (!m) return;
        const std::string s = Utf8Only(summary), b = NoMarkup(Utf8Only(body));
        const char* app = appName_.c_str();
        const char* icon = "";
        const char* sp = s.c_str();
        const char* bp = b.c_str();
        const dbus_uint32_t replaces = 0;
        const dbus_int32_t expires = -1;  // as the service sees fit
        DBusMessageIter it, actions, hints;
        dbus_message_iter_init_append(m, &it);
        bool ok = dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &app) &&
                  dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces) &&
                  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &icon) &&
                  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &sp) &&
                  dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &bp);
        ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions) &&
             dbus_message_iter_close_container(&it, &actions);
        ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
             dbus_message_iter_close_container(&it, &hints);
        ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expires);
        DBusPendingCall* call = nullptr;
        if (ok && dbus_connection_send_with_reply(conn_, m, &call, kAnswerMs) && call) {
            sent_.push_back(Sent{call, std::chrono::steady_clock::now()});
            dbus_connection_flush(conn_);
        } else if (failure_.empty()) {
            failure_ = "the session bus is gone";
        }
        dbus_message_unref(m);
    }

    int fd() const override {
        int fd = -1;
        return dbus_connection_get_unix_fd(conn_, &fd) ? fd : -1;
    }

    bool Answers(int waitMs, std::string& why) override {
        const auto now = std::chrono::steady_clock::now();
        if (waitMs < 0) {
            // The last ones: each has what is left of its time.
            for (Sent& s : sent_)
                if (!dbus_pending_call_get_completed(s.call) &&
                    now - s.at < std::chrono::milliseconds(kAnswerMs))
                    dbus_pending_call_block(s.call);
        } else {
            dbus_connection_read_write(conn_, waitMs);
        }
        while (dbus_connection_dispatch(conn_) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        std::vector<Sent> out;
        for (Sent& s : sent_) {
            if (!dbus_pending_call_get_completed(s.call)) {
                // Without a main loop the call's own timeout never fires.
                if (std::chrono::steady_clock::now() - s.at >=
                    std::chrono::milliseconds(kAnswerMs)) {
                    dbus_pending_call_cancel(s.call);
                    dbus_pending_call_unref(s.call);
                    if (failure_.empty()) failure_ = "the notification service did not answer";
                } else {
                    out.push_back(s);
                }
                continue;
            }
            DBusMessage* reply = dbus_pending_call_steal_reply(s.call);
            if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR &&
                failure_.empty()) {
                DBusError e;
                dbus_error_init(&e);
                dbus_set_error_from_message(&e, reply);
                failure_ = std::string(e.name ? e.name : "") + ": " + (e.message ? e.message : "");
                dbus_error_free(&e);
            }
            if (reply) dbus_message_unref(reply);
            dbus_pending_call_unref(s.call);
        }
        sent_.swap(out);
        if (failure_.empty() || told_) return true;
        told_ = true;
        why = failure_;
        return false;
    }

private:
    struct Sent {
        DBusPendingCall* call;
        std::chrono::steady_clock::time_point at;
    };
    DBusConnection* conn_;
    std::string appName_;
    std::vector<Sent> sent_;
    std::string failure_;
    bool told_ = false;
};

std::unique_ptr<Notifier> OpenSessionBus(const std::string& appName, std::string& why) {
    // Without an address libdbus would try to start a bus of its own for
    // the X display; a watch that finds none only says so.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if ((!address || !*address) &&
        !(runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
          S_ISSOCK(st.st_mode))) {
        why = "no session bus: DBUS_SESSION_BUS_ADDRESS is not set";
        return nullptr;
    }
    DBusError e;
    dbus_error_init(&e);
    DBusConnection* conn = dbus_bus_get_private(DBUS_BUS_SESSION, &e);
    if (!conn) {
        why = e.message ? e.message : "no session bus";
        dbus_error_free(&e);
        return nullptr;
    }
    // A bus that goes away ends the notifications, not the watch.
    dbus_connection_set_exit_on_disconnect(conn, FALSE);
    return std::make_unique<DbusNotifier>(conn, appName);
}

}  // namespace
}  // namespace qodds

extern "C" const qodds::NotifyModule* quillora_odds_notify_module(const qodds::ModuleHost* host) {
    if (!qodds::AcceptHost(host)) return nullptr;
    static const qodds::NotifyModule table{&qodds::OpenSessionBus};
    return &table;
}

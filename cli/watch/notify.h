// watch --notify: a desktop notification per alert, through the notification
// module (cli/modules/notify_module.cpp), which alone loads libdbus.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/model/alerts.h"
#include "cli/model/race_data.h"

namespace qodds {

// A connection to the notification service, as the notification module
// makes it.
class Notifier {
public:
    virtual ~Notifier() = default;
    // Hands the service one notification without waiting for its answer.
    virtual void Notify(const std::string& summary, const std::string& body) = 0;
    // The descriptor to wait on for the service's answers; -1 for none.
    virtual int fd() const = 0;
    // Reads the answers come so far; waits up to waitMs (0: not at all,
    // -1: until all are in or their time is up) for those still out. False
    // with why, once, when a notification was not taken: no service on the
    // bus, or it refused or did not answer.
    virtual bool Answers(int waitMs, std::string& why) = 0;
};

// Connects to the session bus; nullptr with why when there is none or the
// module that does it cannot be loaded.
using OpenNotifier = std::function<std::unique_ptr<Notifier>(std::string& why)>;

class AlertNotifier {
public:
    // Says on report, once, when no service can be reached; the watch then
    // goes on without notifications.
    AlertNotifier(const OpenNotifier& open, std::function<void(const std::string&)> report);
    ~AlertNotifier();
    AlertNotifier(const AlertNotifier&) = delete;
    AlertNotifier& operator=(const AlertNotifier&) = delete;

    void Give(const RaceFields& now, const Alert& alert);
    // The descriptor the service's answers come on; -1 for none.
    int fd() const;
    // Takes the answers come so far; with finish, waits in their time for
    // those still out.
    void Service(bool finish = false);

private:
    void Tell(const std::string& why);
    std::function<void(const std::string&)> report_;
    std::unique_ptr<Notifier> notifier_;
    bool told_ = false;
};

// What a notification of the alert says: the race and the horse or pair,
// then the move and the rules it met.
std::string NotificationSummary(const RaceFields& now, const Alert& alert);
std::string NotificationBody(const Alert& alert);

}  // namespace qodds

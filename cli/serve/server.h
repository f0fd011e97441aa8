// The page's server: what it holds and the threads it runs. routes.cpp has
// what each address answers and the guards every request passes first;
// serve.cpp listens, reads the database as it changes and runs the watch.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/model/request.h"
#include "cli/serve/day.h"
#include "cli/serve/feed.h"
#include "cli/serve/hub.h"
#include "cli/serve/listen.h"
#include "cli/watch/watch.h"

namespace qodds::serve {

class Server {
public:
    Server(const Request& r, const std::function<void(const std::string&)>& report);

    int Run();

private:
    void Routes();
    void Live();
    void Refresh(SnapshotFeed& feed, bool publish, bool allAlerts);
    bool StartWatch(std::thread& thread);
    bool Allowed(const httplib::Request& req, httplib::Response& res);
    std::string Error() const {
        std::lock_guard lock(errorMutex_);
        return error_;
    }

    const Request& request_;
    std::function<void(const std::string&)> report_;
    Day day_;
    Hub hub_;
    httplib::Server http_;
    Address address_;
    std::vector<std::string> hosts_;  // the Host headers that name the server
    mutable std::mutex errorMutex_;
    std::string error_;  // why the database cannot be read, empty when it can
    std::atomic<bool> loaded_{false};
    std::atomic<bool> tried_{false};  // the database was read, or could not be, once
    std::atomic<long long> eventId_{0};
    int stopFd_ = -1;  // written when the server stops
    int pokeFd_ = -1;  // written when a snapshot was stored in this process
    Request watchRequest_;
    WatchHost watchHost_;
    std::mutex watchMutex_;
    std::condition_variable watchTold_;
    bool watchReady_ = false, watchEnded_ = false;
};

}  // namespace qodds::serve

// The server: cpp-httplib (small, in Debian, enough for HTTP/1.1 on
// loopback and an event stream; Boost.Beast would bring Boost), in a module
// of its own so that no other command loads it.
#include "cli/serve/serve.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "cli/l10n/l10n.h"
#include "cli/serve/server.h"
#include "cli/store/database.h"

namespace qodds {
namespace serve {
namespace {

// What a client can hold: connections (each a thread while it is open),
// the event stream's clients and their queues, a request's size and the
// time of each read and write.
constexpr std::size_t kMaxConnections = 1200;
constexpr std::size_t kMaxStreams = 128;
constexpr std::size_t kMaxQueued = 2 << 20;
constexpr int kIdleSeconds = 2;
constexpr int kReadSeconds = 2;
constexpr int kWriteSeconds = 2;
constexpr std::size_t kMaxBody = 1024;
constexpr int kSendBuffer = 64 << 10;

// A thread a connection, up to a bound: an idle or slow connection holds
// its own thread for its bounded time and nobody else's.
class Connections final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(fn));
        if (idle_ > 0 || threads_ >= kMaxConnections) {
            wake_.notify_one();
            return;
        }
        ++threads_;
        std::thread([this] { Work(); }).detach();
    }
    void shutdown() override {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        done_.wait(lock, [&] { return threads_ == 0; });
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool woke = wake_.wait_for(lock, std::chrono::seconds(5),
                                             [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty() && (stopping_ || !woke)) break;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        if (--threads_ == 0) done_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0, idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

Server::Server(const Request& r, const std::function<void(const std::string&)>& report)
    : request_(r), report_(report), day_(r), hub_(kMaxStreams, kMaxQueued) {}

// The new snapshots, then the alerts the watches kept for them; allAlerts
// reads every alert again, for one kept late into an older snapshot.
void Server::Refresh(SnapshotFeed& feed, bool publish, bool allAlerts) {
    // Each kind published as one batch: a client's thread wakes once for
    // a file's snapshots, and writes them at once.
    std::string batch;
    for (const std::string& e : day_.Add(feed.After(day_.lastId())))
        if (publish) batch += EventText("stored", e, ++eventId_);
    if (!batch.empty()) hub_.Publish(batch);
    batch.clear();
    for (const std::string& e :
         day_.AddAlerts(feed.AlertsAfter(allAlerts ? 0 : day_.alertsAfter())))
        if (publish) batch += EventText("alert", e, ++eventId_);
    if (!batch.empty()) hub_.Publish(batch);
}

// Reads the database as it changes: at once when it wakes, again a moment
// later for a commit that the first reading came before, and once a second
// whatever happens, for a change that no notice told of.
void Server::Live() {
    std::unique_ptr<SnapshotFeed> feed;
    bool recheck = false;
    // QUILLORA_SERVE_RESCAN_MS=0 reads only when told, which the tests use
    // to show that the notices alone bring each snapshot.
    int rescanMs = 1000;
    if (const char* v = std::getenv("QUILLORA_SERVE_RESCAN_MS"))
        rescanMs = std::atoi(v) > 0 ? std::atoi(v) : -1;
    for (;;) {
        if (!feed) {
            try {
                feed = OpenFeed(request_.db);
                Refresh(*feed, loaded_, true);
                {
                    std::lock_guard lock(errorMutex_);
                    error_.clear();
                }
                loaded_ = true;
            } catch (const DbError& e) {
                feed.reset();
                std::lock_guard lock(errorMutex_);
                if (error_ != e.what()) report_(e.what());
                error_ = e.what();
            }
            if (!tried_.exchange(true)) tried_.notify_all();
        }
        pollfd fds[3] = {
            {stopFd_, POLLIN, 0}, {pokeFd_, POLLIN, 0}, {feed ? feed->WakeFd() : -1, POLLIN, 0}};
        const int n = ::poll(fds, 3, recheck ? 30 : feed ? rescanMs : 1000);
        if (fds[0].revents) return;
        bool changed = n == 0;
        const bool rescan = n == 0 && !recheck;
        recheck = false;
        // Taken whether or not the database can be read yet, lest it wake
        // the loop again and again.
        if (fds[1].revents) {
            std::uint64_t v;
            if (::read(pokeFd_, &v, sizeof v) > 0) changed = true;
        }
        if (!feed) continue;
        try {
            if (fds[2].revents && feed->Drain()) changed = recheck = true;
            if (changed) Refresh(*feed, true, rescan);
        } catch (const DbError& e) {
            report_(e.what());
            std::lock_guard lock(errorMutex_);
            error_ = e.what();
            feed.reset();
        }
    }
}

int Server::Run() {
    std::string why;
    if (!ParseListen(request_.listen, address_, why)) {
        report_("--listen: " + why);
        return 2;
    }
    Routes();
    http_.new_task_queue = [] { return new Connections; };
    http_.set_keep_alive_timeout(kIdleSeconds);
    http_.set_keep_alive_max_count(100);
    http_.set_read_timeout(kReadSeconds, 0);
    http_.set_write_timeout(kWriteSeconds, 0);
    http_.set_payload_max_length(kMaxBody);
    http_.set_tcp_nodelay(true);
    // What the kernel holds for a client that does not read is bounded
    // too: each connection takes its send buffer from the listening socket,
    // and one that stays full past the write time ends the connection.
    http_.set_socket_options([](int sock) {
        const int yes = 1, sendBuffer = kSendBuffer;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    });
    const int port = address_.port == 0
                         ? http_.bind_to_any_port(address_.host)
                         : (http_.bind_to_port(address_.host, address_.port) ? address_.port : -1);
    if (port < 0) {
        report_(Arg(L10n::tr("--listen %1: the address cannot be taken"), {address_.Shown()}));
        return 1;
    }
    address_.port = port;
    hosts_ = HostsOf(address_);

    // Signals are taken by one thread; the others never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    pokeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    std::thread watch;
    if (!StartWatch(watch)) return 1;
    std::thread live([this] { Live(); });

    // The address is printed once the page has what the database held, or
    // knows why it has nothing: a script that reads it may ask at once.
    tried_.wait(false);
    const std::string url = "http://" + address_.UrlHost() + ":" + std::to_string(port) + "/" +
                            (request_.token.empty() ? "" : "?token=" + request_.token);
    std::printf("%s\n", url.c_str());
    std::fflush(stdout);
    if (!address_.loopback)
        report_(Arg(L10n::tr("--listen %1: the page is open to the network; every machine that "
                             "reaches this one can read it%2"),
                    {address_.Shown(), request_.token.empty() ? L10n::tr(" (no --token guards it)")
                                                              : std::string()}));

    std::thread signal([this, signals] {
        int got = 0;
        sigwait(&signals, &got);
        std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(stopFd_, &one, sizeof one);
        hub_.Close();
        http_.stop();
    });
    const bool served = http_.listen_after_bind();
    // Stopped from elsewhere (the listening socket failed): the signal
    // thread is woken as a signal would.
    if (http_.is_running() || !served) ::kill(::getpid(), SIGTERM);
    signal.join();
    live.join();
    if (watch.joinable()) watch.join();
    return 0;
}

// --watch: the watch itself in a thread of its own, storing and alerting
// as `watch` does (its rules, its alerts kept in the database, each given
// once among all watches); its event lines stay here, but for the files it
// refused, which are said on standard error. The page is served once the
// folders are followed and what they held is stored.
bool Server::StartWatch(std::thread& thread) {
    if (request_.watchDirs.empty()) return true;
    watchRequest_ = request_;
    watchRequest_.files = request_.watchDirs;
    watchHost_.stopFd = stopFd_;
    watchHost_.event = [this](const std::string& line) {
        if (line.starts_with("{\"event\":\"file\"")) {
            std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t w = ::write(pokeFd_, &one, sizeof one);
        } else if (line.starts_with("{\"event\":\"refused\"")) {
            report_(line.substr(0, line.size() - 1));
        } else if (line.starts_with("{\"event\":\"watching\"")) {
            std::lock_guard lock(watchMutex_);
            watchReady_ = true;
            watchTold_.notify_all();
        }
    };
    thread = std::thread([this] {
        Watch(watchRequest_, report_, watchHost_);
        std::lock_guard lock(watchMutex_);
        watchEnded_ = true;
        watchTold_.notify_all();
    });
    std::unique_lock lock(watchMutex_);
    watchTold_.wait(lock, [&] { return watchReady_ || watchEnded_; });
    if (watchReady_) return true;
    lock.unlock();
    thread.join();
    return false;
}

}  // namespace serve

int Serve(const Request& request, const std::function<void(const std::string&)>& report) {
    serve::Server server(request, report);
    return server.Run();
}

}  // namespace qodds

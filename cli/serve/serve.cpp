// The server: cpp-httplib (small, in Debian, enough for HTTP/1.1 on
// loopback and an event stream; Boost.Beast would bring Boost), in a module
// of its own so that no other command loads it.
#include "cli/serve/serve.h"

#include <httplib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "cli/l10n/l10n.h"
#include "cli/print/output.h"
#include "cli/print/stream_out.h"
#include "cli/serve/assets.h"
#include "cli/serve/day.h"
#include "cli/serve/feed.h"
#include "cli/serve/hub.h"
#include "cli/serve/listen.h"
#include "cli/store/database.h"
#include "cli/watch/watch.h"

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
// A stream with nothing to say says so this often, which also finds a
// client that has gone.
constexpr std::chrono::milliseconds kStreamIdle{10000};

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

// Comparing a token takes as long whatever its first wrong byte.
bool SameToken(const std::string& a, const std::string& b) {
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t k = 0; k < a.size(); ++k)
        diff |= static_cast<unsigned char>(a[k] ^ (k < b.size() ? b[k] : 0));
    return diff == 0;
}

std::string CookieToken(const std::string& cookies) {
    for (std::size_t p = 0; p < cookies.size();) {
        while (p < cookies.size() && (cookies[p] == ' ' || cookies[p] == ';')) ++p;
        const std::size_t end = std::min(cookies.find(';', p), cookies.size());
        const std::string_view pair(cookies.data() + p, end - p);
        if (pair.starts_with("qodds_token=")) return std::string(pair.substr(12));
        p = end;
    }
    return {};
}

// The error documents say what was wrong, as JSON for the endpoints.
void Refuse(httplib::Response& res, int status, const std::string& why) {
    res.status = status;
    std::string s;
    JsonWriter j(s, false);
    j.BeginObject();
    j.Key("error").String(why);
    j.EndObject();
    res.set_content(s + "\n", "application/json; charset=utf-8");
}

ChartWords Words(Language lang) {
    ChartWords w;
    const bool ja = lang == Language::Japanese;
    w.winTitle = ja ? "単勝オッズ推移" : "単勝オッズ推移 (win odds)";
    w.bracketTitle =
        ja ? "枠連 最初から最新までの変化" : "枠連 change from the first snapshot to the last";
    w.quinellaTitle =
        ja ? "馬連 最初から最新までの変化" : "馬連 change from the first snapshot to the last";
    w.snapshots = ja ? "スナップショット %1 件、%2 – %3" : "%1 snapshots, %2 – %3";
    w.oddsAxis = ja ? "オッズ (対数)" : "odds (logarithmic)";
    w.announced = ja ? "発表時刻" : "announced";
    w.fallLegend = ja ? "急落: 前のスナップショットから %1% 以上の下落;  × 取消"
                      : "急落: down by %1% or more since the snapshot before;  × 取消: scratched";
    w.heatLegend =
        ja ? "−50% から +50%、オッズの変化;  枠: 2 つのスナップショットの間に %1% 以上の下落 (急落)"
           : "−50% to +50%, the change of the odds;  framed: down by %1% or more between "
             "two snapshots (急落)";
    w.backedLegend = ja ? "緑の角: 最後のスナップショットで単勝から見た確率 (Harville) の %1 "
                          "倍以上買われている組"
                        : "green corner: backed %1 times or more beyond the win market "
                          "(Harville) in the last snapshot";
    w.scratched = "取消";
    return w;
}

class Server {
public:
    Server(const Request& r, const std::function<void(const std::string&)>& report)
        : request_(r), report_(report), day_(r), hub_(kMaxStreams, kMaxQueued) {}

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

bool Server::Allowed(const httplib::Request& req, httplib::Response& res) {
    // DNS rebinding: a page of another site that has its name resolve to
    // this machine sends its own name as Host.
    if (!HostAllowed(req.get_header_value("Host"), hosts_, address_)) {
        Refuse(res, 421, "this server does not serve that Host");
        return false;
    }
    if (req.method != "GET" && req.method != "HEAD") {
        Refuse(res, 405, "the page is read-only: GET and HEAD only");
        res.set_header("Allow", "GET, HEAD");
        return false;
    }
    // Only the assets named below are served; a path that climbs is not
    // even looked up.
    if (req.target.find("..") != std::string::npos || req.target.find('\\') != std::string::npos ||
        req.target.find("%2e") != std::string::npos ||
        req.target.find("%2E") != std::string::npos) {
        Refuse(res, 400, "no such path");
        return false;
    }
    if (!request_.token.empty()) {
        std::string given = req.get_param_value("token");
        const std::string auth = req.get_header_value("Authorization");
        if (given.empty() && auth.starts_with("Bearer ")) given = auth.substr(7);
        if (given.empty()) given = CookieToken(req.get_header_value("Cookie"));
        if (!SameToken(given, request_.token)) {
            Refuse(res, 401, "a token is needed: open the address the server printed");
            return false;
        }
        // The page's own requests carry it on from the first.
        if (req.has_param("token"))
            res.set_header("Set-Cookie",
                           "qodds_token=" + request_.token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    return true;
}

void Server::Routes() {
    http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                       "data:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                       "form-action 'none'");
        res.set_header("Cache-Control", "no-store");
        return Allowed(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                 : httplib::Server::HandlerResponse::Handled;
    });
    // Methods that would change something are refused by the check above;
    // these routes only make sure that they reach it.
    const auto refuse = [](const httplib::Request&, httplib::Response& res) {
        Refuse(res, 405, "the page is read-only: GET and HEAD only");
        res.set_header("Allow", "GET, HEAD");
    };
    http_.Post(".*", refuse);
    http_.Put(".*", refuse);
    http_.Patch(".*", refuse);
    http_.Delete(".*", refuse);
    http_.Options(".*", refuse);
    http_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) Refuse(res, res.status, "no such path");
    });

    for (const Asset& a : Assets()) {
        http_.Get(a.path, [a](const httplib::Request& req, httplib::Response& res) {
            const Language lang = LanguageOf(req.get_header_value("Accept-Language"));
            res.set_header("Vary", "Accept-Language");
            res.set_content(a.localise ? Localise(a.bytes, lang) : std::string(a.bytes), a.type);
        });
    }
    http_.Get("/colours.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ColourClassesCss(), "text/css; charset=utf-8");
    });
    const auto unreadable = [this](httplib::Response& res) {
        if (loaded_) return false;
        const std::string why = Error();
        Refuse(res, 503, why.empty() ? "the database is being read" : why);
        return true;
    };
    const auto json = [](httplib::Response& res, std::string body) {
        res.set_content(std::move(body), "application/json; charset=utf-8");
    };
    http_.Get("/api/status", [this, json](const httplib::Request&, httplib::Response& res) {
        std::string s;
        JsonWriter j(s, true);
        j.BeginObject();
        j.Key("loaded").Bool(loaded_);
        j.Key("error");
        const std::string why = Error();
        if (why.empty())
            j.Null();
        else
            j.String(why);
        j.Key("last_snapshot").Int(day_.lastId());
        j.Key("threshold_pct").Fixed(request_.threshold, 1);
        j.EndObject();
        json(res, s + "\n");
    });
    // date=YYYY-MM-DD picks the race day; the latest stored otherwise.
    const auto dateOf = [](const httplib::Request& req, httplib::Response& res,
                           std::optional<RaceDate>& date) {
        if (!req.has_param("date")) return true;
        date = ParseRaceDate(req.get_param_value("date"));
        if (!date) Refuse(res, 400, "date=YYYY-MM-DD: the race day");
        return date.has_value();
    };
    http_.Get("/api/dates",
              [this, unreadable, json](const httplib::Request&, httplib::Response& res) {
                  if (!unreadable(res)) json(res, day_.DatesJson());
              });
    http_.Get("/api/races", [this, unreadable, json, dateOf](const httplib::Request& req,
                                                             httplib::Response& res) {
        std::optional<RaceDate> date;
        if (!unreadable(res) && dateOf(req, res, date)) json(res, day_.RacesJson(date));
    });
    const auto raceOf = [](const httplib::Request& req,
                           httplib::Response& res) -> std::optional<long long> {
        const std::string v = req.get_param_value("race");
        char* end = nullptr;
        errno = 0;
        const long long n = v.empty() ? -1 : std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end || errno || n < 0) {
            Refuse(res, 400, "race=N: the race's index, as list gives it");
            return std::nullopt;
        }
        return n;
    };
    http_.Get("/api/history", [this, unreadable, json, raceOf](const httplib::Request& req,
                                                               httplib::Response& res) {
        if (unreadable(res)) return;
        const auto race = raceOf(req, res);
        if (!race) return;
        if (auto doc = day_.HistoryJson(*race))
            json(res, std::move(*doc));
        else
            Refuse(res, 404, "no such race");
    });
    http_.Get("/api/show", [this, unreadable, json, raceOf](const httplib::Request& req,
                                                            httplib::Response& res) {
        if (unreadable(res)) return;
        const auto race = raceOf(req, res);
        if (!race) return;
        if (auto doc = day_.ShowJson(*race))
            json(res, std::move(*doc));
        else
            Refuse(res, 404, "no such race");
    });
    http_.Get("/api/chart", [this, unreadable, raceOf](const httplib::Request& req,
                                                       httplib::Response& res) {
        if (unreadable(res)) return;
        const auto race = raceOf(req, res);
        if (!race) return;
        const std::string kind = req.has_param("kind") ? req.get_param_value("kind") : "win";
        std::optional<odds::OddsTable> table;
        for (odds::OddsTable t :
             {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella})
            if (kind == TableKey(t)) table = t;
        if (!table) {
            Refuse(res, 400, "kind: win, bracket_quinella or quinella");
            return;
        }
        res.set_header("Vary", "Accept-Language");
        if (auto svg = day_.ChartSvg(*race, *table,
                                     Words(LanguageOf(req.get_header_value("Accept-Language")))))
            res.set_content(std::move(*svg), "image/svg+xml; charset=utf-8");
        else
            Refuse(res, 404, "no such race");
    });
    http_.Get("/api/movers", [this, unreadable, json, dateOf](const httplib::Request& req,
                                                              httplib::Response& res) {
        std::optional<RaceDate> date;
        if (!unreadable(res) && dateOf(req, res, date)) json(res, day_.MoversJson(date));
    });
    http_.Get("/api/alerts", [this, unreadable, json, dateOf](const httplib::Request& req,
                                                              httplib::Response& res) {
        std::optional<RaceDate> date;
        if (!unreadable(res) && dateOf(req, res, date)) json(res, day_.AlertsJson(date));
    });
    http_.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
        std::shared_ptr<Hub::Client> client = hub_.Join();
        if (!client) {
            Refuse(res, 503, "too many clients of the event stream");
            return;
        }
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client, first = true](std::size_t, httplib::DataSink& sink) mutable {
                if (first) {
                    first = false;
                    // Said at once, so that the page knows it is live.
                    const std::string hello = "retry: 1000\n: live\n\n";
                    return sink.write(hello.data(), hello.size());
                }
                std::string events;
                if (!hub_.Next(*client, kStreamIdle, events)) return false;
                if (events.empty()) events = ": idle\n\n";
                return sink.write(events.data(), events.size());
            },
            [this, client](bool) { hub_.Leave(client); });
    });
}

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

}  // namespace
}  // namespace serve

int Serve(const Request& request, const std::function<void(const std::string&)>& report) {
    serve::Server server(request, report);
    return server.Run();
}

}  // namespace qodds

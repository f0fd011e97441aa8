// serve beside its floors, in one run (`make bench`):
//  - the page's first load from a season-sized database: from the start of
//    `quillora-odds serve` to the last byte of the race list and of one
//    race's chart, against the same reading of the database, the same
//    documents and the same SVG made in this process without HTTP;
//  - a stored snapshot (store's commit, as the kernel tells of its journal's
//    deletion) to its event at 50 clients of the event stream: p99 against
//    the same event's bytes written to 50 plain loopback sockets.
// usage: quillora_servebench [--records N] [--out FILE]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/day.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int Run(const std::string& command) { return std::system(command.c_str()); }

// The season: days of 12 races, 96 snapshots each, until the records reach n.
std::string Season(const std::string& dir, long records) {
    const std::string db = dir + "/season-" + std::to_string(records) + ".sqlite";
    if (fs::exists(db)) return db;
    fs::create_directories(dir + "/season");
    long made = 0;
    for (int day = 0; made < records; ++day) {
        char date[16];
        std::snprintf(date, sizeof date, "2026%02d%02d", 4 + day / 28, 1 + day % 28);
        const std::string out = dir + "/season/d" + std::to_string(day) + "-{time}.odds";
        Run(std::string(ODDSGEN) + " --course " + std::to_string(day % 10) + " --date " + date +
            " --meeting 1 --day 1 --seed " + std::to_string(day) +
            " --snapshots 96 --every 5 --from 0700 -o '" + out + "' > /dev/null");
        made += 12 * 96;
    }
    if (Run(std::string(TOOL) + " store --db '" + db + ".part' " + dir +
            "/season/*.odds > /dev/null") != 0)
        std::exit(1);
    fs::rename(db + ".part", db);
    fs::remove_all(dir + "/season");
    return db;
}

int Connect(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(1);
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// One request on its own connection; the bytes of the answer.
std::string Get(int port, const std::string& path) {
    const int s = Connect(port);
    const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nConnection: close\r\n\r\n";
    if (::write(s, req.data(), req.size()) < 0) std::exit(1);
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::read(s, buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    ::close(s);
    return got;
}

struct Served {
    pid_t pid = -1;
    int port = 0;
};

Served Start(const std::string& db, const char* env = "") {
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    Served s;
    s.pid = ::fork();
    if (s.pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        if (*env) ::putenv(const_cast<char*>(env));
        ::execl(TOOL, TOOL, "serve", "--db", db.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::size_t colon = line.rfind(':');
    s.port = std::atoi(line.c_str() + colon + 1);
    return s;
}

void Stop(Served& s) {
    ::kill(s.pid, SIGTERM);
    ::waitpid(s.pid, nullptr, 0);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double P99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))];
}

// The floor of the first load: the database read as serve reads it, the
// race list and the chart made, all here.
double FloorLoad(const std::string& db, long long race) {
    const auto t0 = Clock::now();
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT snapshot_id, raw, file, member, record_no FROM snapshots "
                       "WHERE snapshot_id > 0 ORDER BY snapshot_id",
                       -1, &q, nullptr);
    std::vector<qodds::serve::StoredRow> rows;
    while (sqlite3_step(q) == SQLITE_ROW) {
        qodds::serve::StoredRow r;
        r.id = sqlite3_column_int64(q, 0);
        std::memcpy(r.record.bytes, sqlite3_column_blob(q, 1), odds::kRecordSize);
        const auto text = [&](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
            return t ? std::string(t) : std::string();
        };
        r.source = qodds::Source{text(2), text(3), sqlite3_column_int64(q, 4)};
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(q);
    sqlite3_close(h);
    qodds::Request request;
    request.threshold = 20.0;
    qodds::serve::Day day(request);
    day.Add(rows);
    const std::string races = day.RacesJson(std::nullopt);
    const auto svg = day.ChartSvg(race, odds::OddsTable::Win, qodds::serve::ChartWords{});
    if (races.empty() || !svg) std::exit(1);
    return Ms(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
    long records = 100000;
    std::string outPath;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (std::strcmp(argv[k], "--records") == 0) records = std::atol(argv[k + 1]);
        if (std::strcmp(argv[k], "--out") == 0) outPath = argv[k + 1];
    }
    ::signal(SIGPIPE, SIG_IGN);
    const std::string dir = BENCH_DIR;
    const std::string db = Season(dir, records);
    const long long race = 5;

    std::vector<double> served, floor;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = Clock::now();
        Served s = Start(db);
        const std::string a = Get(s.port, "/api/races");
        const std::string b = Get(s.port, "/api/chart?race=" + std::to_string(race));
        served.push_back(Ms(Clock::now() - t0));
        if (a.find("200 OK") == std::string::npos || b.find("<svg") == std::string::npos) return 1;
        Stop(s);
        floor.push_back(FloorLoad(db, race));
    }

    // 50 clients of the stream; each stored snapshot timed from the end of
    // its store to its event at each client.
    const std::string live = dir + "/live.sqlite";
    fs::remove(live);
    fs::create_directories(dir + "/live");
    Run(std::string(ODDSGEN) +
        " --course 5 --date 20261114 --meeting 5 --day 3 --seed 3 "
        "--snapshots 21 --every 5 --from 0800 -o '" +
        dir + "/live/s-{time}.odds' > /dev/null");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir + "/live")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    Run(std::string(TOOL) + " store --db " + live + " " + files[0] + " > /dev/null");
    Served s = Start(live);
    std::vector<int> clients;
    for (int c = 0; c < 50; ++c) {
        const int fd = Connect(s.port);
        const std::string req =
            "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n\r\n";
        if (::write(fd, req.data(), req.size()) < 0) return 1;
        clients.push_back(fd);
    }
    ::usleep(200000);  // the streams' first words
    char buf[1 << 16];
    for (int fd : clients) (void)::read(fd, buf, sizeof buf);
    // A snapshot is stored when store's transaction commits: the moment its
    // rollback journal is deleted, which this thread hears from the kernel
    // as serve does.
    const int notes = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(notes, dir.c_str(), IN_DELETE);
    std::atomic<long long> committed{0};
    std::atomic<bool> done{false};
    std::thread commits([&] {
        alignas(inotify_event) char ev[4096];
        while (!done) {
            pollfd p{notes, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const auto at = Clock::now().time_since_epoch().count();
            const ssize_t n = ::read(notes, ev, sizeof ev);
            for (const char* q = ev; n > 0 && q < ev + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(q);
                q += sizeof(inotify_event) + e->len;
                if (e->len && std::strcmp(e->name, "live.sqlite-journal") == 0) committed = at;
            }
        }
    });
    std::vector<double> event, plain;
    std::string sample;
    for (std::size_t f = 1; f < files.size(); ++f) {
        committed = 0;
        // The clients are read while store still runs: an event that
        // comes before store has ended is timed as it comes, not once the
        // store process and its shell have gone.
        const pid_t store = ::fork();
        if (store == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(TOOL, TOOL, "store", "--db", live.c_str(), files[f].c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::vector<Clock::time_point> came;
        for (int fd : clients) {
            // The event of the first of the file's snapshots.
            std::string got;
            while (got.find("event: stored") == std::string::npos) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) return 1;
                got.append(buf, std::size_t(n));
            }
            came.push_back(Clock::now());
            if (sample.empty()) sample = got.substr(got.find("id:"));
        }
        int status = 0;
        if (::waitpid(store, &status, 0) != store || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0 || !committed)
            return 1;
        const Clock::time_point t0{Clock::duration{committed.load()}};
        for (const auto& at : came) event.push_back(Ms(at - t0));
        ::usleep(100000);
        for (int fd : clients)
            while (true) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0) break;
                if (::read(fd, buf, sizeof buf) <= 0) break;
            }
    }
    done = true;
    commits.join();
    ::close(notes);
    Stop(s);
    for (int fd : clients) ::close(fd);

    // The floor: the same bytes to 50 plain sockets on loopback.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 64);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> ends, readers;
    for (int c = 0; c < 50; ++c) {
        readers.push_back(Connect(ntohs(a.sin_port)));
        ends.push_back(::accept(listener, nullptr, nullptr));
    }
    for (std::size_t f = 1; f < files.size(); ++f) {
        const auto t0 = Clock::now();
        for (int fd : ends)
            if (::write(fd, sample.data(), sample.size()) < 0) return 1;
        for (int fd : readers) {
            std::size_t got = 0;
            while (got < sample.size()) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) return 1;
                got += std::size_t(n);
            }
            plain.push_back(Ms(Clock::now() - t0));
        }
    }

    char table[2048];
    std::snprintf(
        table, sizeof table,
        "| serve | measured | floor | ratio | goal |\n|---|---|---|---|---|\n"
        "| first load, %ld records: races and a chart, median ms | %.1f | %.1f | %.2f | <= 1.5 |\n"
        "| stored snapshot to its event at 50 clients, p99 ms | %.2f | %.3f | %.1f | <= 2 |\n",
        records, Median(served), Median(floor), Median(served) / Median(floor), P99(event),
        P99(plain), P99(event) / P99(plain));
    std::fputs(table, stdout);
    if (!outPath.empty())
        if (std::FILE* f = std::fopen(outPath.c_str(), "w")) {
            std::fputs(table, f);
            std::fclose(f);
        }
    return 0;
}

/*
 * Follows folders for files of race records, stores each file's snapshots and tells, as one JSON
 * object a line, what was stored, refused or alerted. Run first takes the files already present,
 * then sleeps in one poll on stop signals, the folder follower and the notifier, handing each
 * landed file to Take. Take reads, stores and finds alerts under the database, and only after the
 * commit does Give print the lines and start commands and notifications. Files the database failed
 * on wait in a retry list that the same loop serves. Everything depends on Open having succeeded
 * first.
 */
#include "cli/watch/watch.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/model/alerts.h"
#include "cli/print/alerts.h"
#include "cli/print/fields.h"
#include "cli/print/output.h"
#include "cli/print/stream_out.h"
#include "cli/store/alerts.h"
#include "cli/store/database.h"
#include "cli/watch/exec.h"
#include "cli/watch/follower.h"
#include "cli/watch/notify.h"

namespace qodds {
namespace {

using Report = std::function<void(const std::string&)>;

// A file the database could not take is tried again after a while, a few
// times.
constexpr auto kRetryAfter = std::chrono::seconds(2);
// Counts the tries after the first one: with 5, a file is attempted six times in all, then
// refused.
constexpr int kRetries = 5;

// Local time with its numeric offset, such as +0900 at the end; the text takes 24 characters, so
// the buffer has room to spare.
std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
    return buf;
}

// The buffer starts zeroed and its last byte is never offered to gethostname, so the name ends
// properly even if it was cut.
std::string HostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

// Writes each event whole, at once: a reader of the pipe sees it as it
// happens.
class Events {
public:
    Events(const Report& report, const WatchHost* host) : report_(report), host_(host) {}
    bool failed() const { return failed_; }

    // After the first failed write each later line is dropped, and Run's loops stop on failed().
    // With a host the line goes to its callback and failed_ stays false.
    void Line(const std::string& line) {
        if (failed_) return;
        if (host_) {
            host_->event(line);
            return;
        }
        // A pipe may take only part of a line, so the rest is written from where the last write
        // ended: 100 bytes of which 60 went leave 40 for the next turn.
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                report_(std::string("standard output: ") + std::strerror(errno));
                failed_ = true;
                return;
            }
            done += std::size_t(n);
        }
    }

private:
    const Report& report_;
    const WatchHost* host_;
    bool failed_ = false;
};

// The key is written even without an announcement time, with null, so readers find the same keys
// in each event.
void PutTime(JsonWriter& j, const char* key, const RaceFields& f) {
    j.Key(key);
    if (f.announced)
        j.String(ClockText(*f.announced));
    else
        j.Null();
}

// A race's event begins with the race's key and label.
void BeginRaceEvent(JsonWriter& j, const char* event, const RaceFields& f) {
    j.BeginObject();
    j.Key("event").String(event);
    PutRaceKeyJson(j, f);
    j.Key("label").String(Utf8(f.label));
}

// The result ends with a newline; Take cuts it off again where the bare object is needed.
std::string StoredJson(const RaceFields& f, const Source& source) {
    std::string s;
    JsonWriter j(s, false);
    BeginRaceEvent(j, "stored", f);
    j.Key("odds_kind").String(OddsKindKey(f.oddsKind));
    PutTime(j, "announced", f);
    PutSourceJson(j, source);
    j.EndObject();
    return s + "\n";
}

// The key and label come from the newer record; the older one only gives its announcement time.
std::string AlertJson(const RaceFields& before, const RaceFields& now, const Alert& a,
                      const Source& source) {
    std::string s;
    JsonWriter j(s, false);
    BeginRaceEvent(j, "alert", now);
    j.Key("table").String(TableKey(a.table));
    // The Win table has a single runner, so whatever stands in the alert's second number is
    // replaced by 0.
    PutWhoJson(j, a.first, a.table == odds::OddsTable::Win ? 0 : a.second);
    PutAlertJson(j, a);
    PutTime(j, "announced_before", before);
    PutTime(j, "announced", now);
    j.Key("file").String(ShownFile(source.file));
    j.EndObject();
    return s + "\n";
}

// Names the file and not a race, since a refused file may have given no readable record at all.
std::string RefusedJson(const std::string& file, const std::string& why) {
    std::string s;
    JsonWriter j(s, false);
    j.BeginObject();
    j.Key("event").String("refused");
    j.Key("file").String(ShownFile(file));
    j.Key("why").String(why);
    j.EndObject();
    return s + "\n";
}

class Watcher {
public:
    Watcher(const Request& r, const Report& report, const OpenNotifier& openNotifier,
            const WatchHost* host)
        : r_(r),
          report_(report),
          openNotifier_(openNotifier),
          hosted_(host),
          events_(report, host),
          follower_(report),
          rules_(RulesOf(r)),
          host_(HostName()) {}

    int Run();

private:
    // A file whose Take failed on the database. It keeps its live flag, because that decides
    // whether its alerts are given when it is tried again.
    struct Pending {
        Landed file;
        bool live;
        int tries;
        std::chrono::steady_clock::time_point at;
    };
    bool Open();
    // Stores the file and gives its alerts; false when the database failed
    // and it is worth trying again.
    bool Take(const Landed& file, bool live);
    struct Note {
        RaceFields now;
        Alert alert;
    };
    void Give(const std::vector<std::string>& lines, const std::vector<std::string>& inputs,
              const std::vector<Note>& notes);
    std::string FolderKey(const std::string& top) const;

    const Request& r_;
    const Report& report_;
    const OpenNotifier& openNotifier_;
    // Null when the watch runs by itself; otherwise it decides where events go and what stops the
    // watch.
    const WatchHost* hosted_;
    Events events_;
    Follower follower_;
    AlertRules rules_;
    std::string host_;
    std::unique_ptr<WatchStore> store_;
    // How the snapshots are stored, and where the outcomes of the file being
    // stored go.
    DbSettings settings_;
    // Points into a local vector of Take, so it must be null again before Take leaves, on the
    // error path too.
    std::vector<Added>* adding_ = nullptr;
    // Index of the next outcome to fill in; Take sets it to 0 for each file.
    std::size_t told_ = 0;
    std::unique_ptr<ExecRunner> exec_;
    std::unique_ptr<AlertNotifier> notify_;
    std::vector<Pending> retry_;
    std::vector<std::string> tops_;     // as given
    std::vector<std::string> topKeys_;  // the host and the real path
    long long alerts_ = 0;
    std::map<std::string, std::optional<long long>> started_;
};

// The key under which the folder's mark is stored. With the host name in front, machines of
// different names sharing a database keep separate marks for the same path.
std::string Watcher::FolderKey(const std::string& top) const {
    for (std::size_t k = 0; k < tops_.size(); ++k)
        if (tops_[k] == top) return topKeys_[k];
    return host_ + ":" + top;
}

bool Watcher::Open() {
    try {
        // Makes the tables of a new database, as store would (an SQLite
        // store of the watch makes them itself, on its kept connection).
        if (IsPostgresTarget(r_.db)) {
            auto db = OpenSnapshotDb(r_.db, DbMode::Write);
            db->Commit();
            db.reset();
        }
        settings_.waitSeconds = r_.waitSeconds;
        settings_.notice = report_;
        settings_.added = [this](Added what, const Source&) {
            // Outcomes carry no record number: the nth call belongs to the nth record added. Calls
            // outside a file being stored, or beyond its records, are ignored.
            if (adding_ && told_ < adding_->size()) (*adding_)[told_++] = what;
        };
        store_ = OpenWatchStore(r_.db, settings_);
    } catch (const DbError& e) {
        report_(e.what());
        return false;
    }
    for (const std::string& top : r_.files) {
        if (!follower_.Add(top)) return false;
        char real[PATH_MAX];
        tops_.push_back(top);
        // The real path makes one folder keep one mark however it is spelled: on host pc1, "in"
        // and "./in" both become "pc1:/data/in". If it can't be resolved, the path as given
        // serves.
        topKeys_.push_back(host_ + ":" + (::realpath(top.c_str(), real) ? real : top));
    }
    if (r_.notify) notify_ = std::make_unique<AlertNotifier>(openNotifier_, report_);
    if (!r_.exec.empty())
        exec_ = std::make_unique<ExecRunner>(
            r_.exec, r_.execSeconds,
            [this](const char* how, int code, const std::string& input, const std::string& msg) {
                report_(msg);
                std::string s;
                JsonWriter j(s, false);
                j.BeginObject();
                j.Key("event").String("exec_failed");
                j.Key("how").String(how);
                j.Key("code").Int(code);
                // The input is a JSON object already, so it goes in raw and not as a quoted
                // string; its newline is cut, or the event would break into two lines.
                j.Key("alert").RawValue() += input.empty() || input.back() != '\n'
                                                 ? input
                                                 : input.substr(0, input.size() - 1);
                j.EndObject();
                events_.Line(s + "\n");
            });
    return true;
}

bool Watcher::Take(const Landed& file, bool live) {
    struct stat st {};
    if (::stat(file.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;  // gone again
    // The status change time in nanoseconds, so 5 s and 20 ns give 5000000020. Unlike the
    // modification time it isn't carried over by a copy, so an old file copied in today still
    // counts as new.
    const long long changed = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    const std::string folder = FolderKey(file.top);

    // A file is taken whole or not at all: one bad record, a cut end, a
    // damaged archive, and nothing of it is stored.
    std::vector<odds::RaceRecord> records;
    std::vector<Source> sources;
    std::string why;
    LoadOptions options;
    if (r_.maxDecoded) options.maxDecoded = r_.maxDecoded;
    // Only the first message is kept as the reason, and having one is enough to refuse the file
    // below, even if the read itself succeeded.
    options.report = [&](const std::string& m) {
        if (why.empty()) why = m;
    };
    const bool read = ReadFiles(
        {file.path},
        [&](const odds::RaceRecord& record, const Source& source) {
            records.push_back(record);
            sources.push_back(source);
        },
        options);
    if (!read || !why.empty() || records.empty()) {
        events_.Line(RefusedJson(file.path, why.empty() ? L10n::tr("no record") : why));
        return true;
    }

    std::vector<Added> added(records.size());
    std::vector<std::string> lines, inputs;
    std::vector<Note> notes;
    try {
        // How far the folder was taken when this watch started: what came
        // later came while no watch ran.
        auto known = started_.find(folder);
        if (known == started_.end())
            known = started_.emplace(folder, store_->SeenUntil(folder)).first;
        // The mark is read once per folder and kept, because SetSeenUntil moves it with each file.
        // Read afresh, it would make a second file with the same change time look taken already,
        // and a folder never watched before would seem known after its first file.
        const std::optional<long long> seen = known->second;
        // Taken before, its alerts decided: nothing to do but when asked.
        if (!live && !r_.alertExisting && seen && changed <= *seen) return true;
        // With a mark of 100, a file found at the start with change time 150 gives alerts and one
        // with 80 was skipped above. In a folder without a mark, files found at the start are
        // stored without alerts unless these were asked for.
        const bool alerting = live || r_.alertExisting || (seen && changed > *seen);

        // The outcomes come in the order added, by the commit at the latest.
        told_ = 0;
        // Set before the first Add, since an outcome may be told at once or only by the commit.
        adding_ = &added;
        if (SnapshotDb* same = store_->Snapshots()) {
            // The snapshots, their alerts and the folder's mark in one
            // transaction: all of the file is kept, or none of it.
            store_->Begin();
            for (std::size_t k = 0; k < records.size(); ++k) same->Add(records[k], sources[k]);
        } else {
            // Here the snapshots are committed on a connection of their own before the alerts'
            // transaction begins. A failure after that keeps them, and the retry meets them as
            // stored before.
            auto db = OpenSnapshotDb(r_.db, DbMode::Write, settings_);
            for (std::size_t k = 0; k < records.size(); ++k) db->Add(records[k], sources[k]);
            db->Commit();
            db.reset();
            store_->Begin();
        }
        adding_ = nullptr;
        const std::string given = Now();
        for (std::size_t k = 0; k < records.size(); ++k) {
            // A conflicting record was not stored, so it has no alerts; it is reported after the
            // commit.
            if (added[k] == Added::Conflict) continue;
            const std::optional<StoredSnapshot> s = store_->Find(records[k]);
            if (!s) continue;
            const RaceFields now = ReadRaceFields(records[k]);
            if (added[k] == Added::New) {
                lines.push_back(StoredJson(now, sources[k]));
                store_->Announce(lines.back().substr(0, lines.back().size() - 1));
            }
            // Without an earlier snapshot of the race there is nothing to compare with.
            if (!alerting || !s->beforeId) continue;
            const RaceFields before = ReadRaceFields(s->before);
            for (const Alert& a : FindAlerts(s->before, records[k], rules_)) {
                // The claim is what keeps an alert from being given twice, for instance when a
                // file is taken again: one that can't be claimed is passed over.
                if (!store_->Claim(*s, a, given)) continue;
                lines.push_back(AlertJson(before, now, a, sources[k]));
                inputs.push_back(lines.back());
                if (notify_) notes.push_back(Note{now, a});
            }
        }
        // Moved in the same transaction as the claims, so a rollback leaves the folder's mark
        // where it was.
        store_->SetSeenUntil(folder, changed);
        store_->Commit();
    } catch (const DbError& e) {
        adding_ = nullptr;
        // The lines gathered so far go with the rollback; none has been printed, so the retry
        // can't tell them twice.
        store_->Rollback();
        report_(e.what());
        return false;
    }
    for (std::size_t k = 0; k < records.size(); ++k)
        if (added[k] == Added::Conflict)
            events_.Line(RefusedJson(
                file.path, Arg(L10n::tr("record %1: another record of the same race, odds kind, "
                                        "announcement time and creation date is stored already"),
                               {std::to_string(sources[k].record)})));
    long long fresh = 0, known = 0;
    // The conditional picks the counter and the comparison adds 1 or 0. Two New, one Conflict and
    // one other outcome give fresh 2 and known 1, though "snapshots" below says 4.
    for (Added a : added) (a == Added::New ? fresh : known) += a != Added::Conflict;
    std::string summary;
    JsonWriter j(summary, false);
    j.BeginObject();
    j.Key("event").String("file");
    j.Key("file").String(ShownFile(file.path));
    j.Key("snapshots").Int((long long)records.size());
    j.Key("new").Int(fresh);
    j.Key("stored_before").Int(known);
    j.Key("alerts").Int((long long)inputs.size());
    j.EndObject();
    // Last in the list, so a file's summary follows its stored and alert lines.
    lines.push_back(summary + "\n");
    Give(lines, inputs, notes);
    return true;
}

// Called after the commit only. Events go out before any command is started, so the output already
// holds an alert when its command runs.
void Watcher::Give(const std::vector<std::string>& lines, const std::vector<std::string>& inputs,
                   const std::vector<Note>& notes) {
    for (const std::string& l : lines) events_.Line(l);
    alerts_ += (long long)inputs.size();
    if (exec_)
        for (const std::string& in : inputs) exec_->Run(in);
    if (notify_)
        for (const Note& n : notes) notify_->Give(n.now, n.alert);
}

int Watcher::Run() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    // Blocked along with the others so that the end of a command wakes the poll, and signals()
    // then lets the runner see to it.
    sigaddset(&mask, SIGCHLD);
    // Told through a descriptor, so that a store in progress is never cut:
    // it completes, or the database rolls it back, and then the watch stops.
    // A host keeps the signals; its stop descriptor stands in for them.
    if (!hosted_) ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // The host's descriptor is duplicated so that closing sfd at the end leaves the host's own
    // open.
    const int sfd = hosted_ ? ::fcntl(hosted_->stopFd, F_DUPFD_CLOEXEC, 0)
                            : ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0 || follower_.fd() < 0) {
        report_(std::string("signalfd: ") + std::strerror(errno));
        return 1;
    }
    if (!Open()) {
        ::close(sfd);
        return 1;
    }
    bool stop = false;
    // Run after each file as well as after each poll, so a stop waits for one file at most and
    // commands are tended during a long scan.
    const auto signals = [&] {
        if (hosted_) {
            pollfd told{sfd, POLLIN, 0};
            stop = stop || ::poll(&told, 1, 0) > 0;
        }
        signalfd_siginfo info;
        // Several signals may be waiting; the descriptor doesn't block, so the loop ends when they
        // are used up.
        while (!hosted_ && ::read(sfd, &info, sizeof info) == ssize_t(sizeof info))
            if (info.ssi_signo == SIGINT || info.ssi_signo == SIGTERM) stop = true;
        if (exec_) exec_->Service();
        if (notify_) notify_->Service();
    };
    const auto take = [&](const Landed& f, bool live) {
        if (!Take(f, live))
            retry_.push_back(Pending{f, live, 1, std::chrono::steady_clock::now() + kRetryAfter});
    };

    // What the folders hold already, oldest first, so that each race's
    // snapshots are stored in the order they came.
    std::vector<Landed> existing;
    follower_.ScanAll(existing);
    // Pairs of change time and index: sorting puts the oldest first, and equal times keep the
    // order of the scan. A file gone since the scan is left out.
    std::vector<std::pair<long long, std::size_t>> order;
    for (std::size_t k = 0; k < existing.size(); ++k) {
        struct stat st {};
        if (::stat(existing[k].path.c_str(), &st) == 0)
            order.emplace_back((long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec, k);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [changed, k] : order) {
        if (stop || events_.failed()) break;
        take(existing[k], false);
        signals();
    }

    // With once set, neither this line nor the loop below is reached: the watch ends after the
    // files already there.
    if (!stop && !r_.once) {
        std::string ready;
        JsonWriter j(ready, false);
        j.BeginObject();
        j.Key("event").String("watching");
        j.Key("folders").Int((long long)follower_.folders());
        j.EndObject();
        events_.Line(ready + "\n");
    }
    std::vector<Landed> landed;
    while (!stop && !events_.failed() && !r_.once) {
        int timeout = exec_ ? exec_->TimeoutMs() : -1;
        const auto now = std::chrono::steady_clock::now();
        for (const Pending& p : retry_) {
            // The cast rounds down, so 1 ms is added: with 1999.6 ms left it waits 2000, not 1999,
            // and doesn't wake just before the time to find nothing due. An overdue file gives 0.
            const int ms = int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(p.at - now).count() + 1));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        // poll passes over a negative descriptor, so the third entry is harmless without a
        // notifier.
        pollfd fds[3] = {{sfd, POLLIN, 0},
                         {follower_.fd(), POLLIN, 0},
                         {notify_ ? notify_->fd() : -1, POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR) break;
        signals();
        if (stop) break;
        landed.clear();
        follower_.Read(landed);
        for (const Landed& f : landed) {
            take(f, true);
            signals();
            if (stop || events_.failed()) break;
        }
        const auto later = std::chrono::steady_clock::now();
        std::vector<Pending> again;
        // The list is rebuilt in again: files not yet due keep their place and count, and those
        // taken drop out.
        for (Pending& p : retry_) {
            if (p.at > later) {
                again.push_back(p);
                continue;
            }
            if (Take(p.file, p.live)) continue;
            // A file enters with tries 1 and is put back with 2, 3, 4 and 5; failing with 5 it is
            // refused.
            if (p.tries < kRetries)
                again.push_back(Pending{p.file, p.live, p.tries + 1, later + kRetryAfter});
            else
                events_.Line(RefusedJson(p.file.path, L10n::tr("the database did not take it")));
        }
        retry_.swap(again);
    }
    // The commands of the last alerts are let finish in their time.
    while (exec_ && !exec_->idle()) {
        // The follower is no longer polled, so files landing now are not taken; signals() serves
        // the runner until it is idle.
        pollfd fds[1] = {{sfd, POLLIN, 0}};
        ::poll(fds, 1, exec_->TimeoutMs());
        signals();
    }
    if (notify_) notify_->Service(true);
    ::close(sfd);
    // Failed output outranks alerts: with both, the result is 1 and not 3.
    if (events_.failed()) return 1;
    return alerts_ > 0 ? 3 : 0;
}

}  // namespace

int Watch(const Request& request, const std::function<void(const std::string&)>& report,
          const OpenNotifier& openNotifier) {
    // The Watcher keeps references to its arguments, so they must outlive Run, which they do as it
    // ends within this call.
    Watcher w(request, report, openNotifier, nullptr);
    return w.Run();
}

int Watch(const Request& request, const std::function<void(const std::string&)>& report,
          const WatchHost& host) {
    // A watch inside another command shows no desktop notification.
    static const OpenNotifier none;
    Watcher w(request, report, none, &host);
    return w.Run();
}

}  // namespace qodds

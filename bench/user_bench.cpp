// What a user feels, each beside its floor: the program against a bare Qt
// dialog or raw painting, measured in turns in one run, with medians and the
// ratio. `quillora_userbench --soak [DROPS]` instead drops files on the real
// window many times over and reports its memory and descriptors.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/grid_ops.h"
#include "desktop.h"
#include "odds/grid.h"
#include "odds/intake.h"
#include "res/quillora_res.h"
#include "tests/support/record_builder.h"
#include "tools/oddsgen/oddsgen.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/qt_private.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
    std::string what;
    std::string floor;
    std::string unit;
    std::vector<double> thing, base;
    std::string goal;
};

std::vector<Row> g_rows;
// The family the window's face stands for here, which the bare dialog takes.
std::string g_face;
std::string g_drawnWith;

void PrintRow(std::FILE* out, const Row& r) {
    const double t = Median(r.thing), f = Median(r.base);
    std::fprintf(out, "| %s | %.3g %s | %s: %.3g %s | %.2f | %s |\n", r.what.c_str(), t,
                 r.unit.c_str(), r.floor.c_str(), f, r.unit.c_str(), f > 0 ? t / f : 0.0,
                 r.goal.c_str());
}

void Report(Row r) {
    std::fprintf(stderr, "  %s: %zu + %zu samples\n", r.what.c_str(), r.thing.size(),
                 r.base.size());
    g_rows.push_back(std::move(r));
}

// Runs the two in turns, a few unmeasured rounds first.
void Interleave(int warm, int reps, const std::function<double()>& thing,
                const std::function<double()>& base, Row& row) {
    for (int i = 0; i < warm; ++i) {
        thing();
        base();
    }
    for (int i = 0; i < reps; ++i) {
        row.thing.push_back(thing());
        row.base.push_back(base());
    }
}

class Files {
public:
    Files() {
        std::string templ = (fs::temp_directory_path() / "quillora-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("no temporary directory");
        dir = templ;
        // Two meeting days of 18 races each, as the generator writes them.
        for (int k = 0; k < 2; ++k) {
            oddsgen::DayOptions o;
            o.course = k;
            o.date = {2026, 5, 10};
            o.seed = 7 + std::uint64_t(k);
            o.races = 18;
            const std::string path = dir + "/day" + std::to_string(k + 1) + ".dat";
            Write(path, oddsgen::WriteDay(oddsgen::PlanDay(o)));
            twoDays.push_back(path);
        }
        std::string both;
        for (const auto& p : twoDays) both += Read(p);
        small = dir + "/small.dat";
        Write(small, both.substr(0, 36 * odds::kRecordSize));
        sparse = dir + "/sparse.dat";
        Write(sparse, both.substr(0, 36 * odds::kRecordSize));
        if (::truncate(sparse.c_str(), off_t(4) << 30) != 0) throw std::runtime_error("truncate");
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // 10,000 names: the first file fills the store, each later one holds a
    // record of its own.
    const std::vector<std::string>& ManyNames() {
        if (!many.empty()) return many;
        fs::create_directory(dir + "/m");
        const std::string one = Read(twoDays[0]).substr(0, odds::kRecordSize);
        many.push_back(small);
        for (int i = 1; i < 10000; ++i) {
            many.push_back(dir + "/m/" + std::to_string(i) + ".dat");
            Write(many.back(), one);
        }
        return many;
    }

    static void Write(const std::string& path, const std::string& bytes) {
        if (!testsupport::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
    std::vector<std::string> twoDays;
    std::string small, sparse;
    std::vector<std::string> many;
};

std::vector<std::string> BaseEnv(const std::string& workDir) {
    static const char* kDropped[] = {
        "DISPLAY",         "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY",
        "SESSION_MANAGER", "LD_PRELOAD",      "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool drop = false;
        for (const char* d : kDropped) drop = drop || key == d;
        if (!drop) env.push_back(kv);
    }
    fs::create_directories(workDir + "/run");
    ::chmod((workDir + "/run").c_str(), 0700);
    env.push_back("XDG_RUNTIME_DIR=" + workDir + "/run");
    env.push_back("LD_PRELOAD=" QUILLORA_PAINT_PROBE);
    env.push_back("QUILLORA_PROBE_FD=3");
    return env;
}

// A program started with the paint probe, whose lines arrive on a pipe.
class Probed {
public:
    Probed(const std::vector<std::string>& argv, std::vector<std::string> env,
           bool exitAfterPaint) {
        if (exitAfterPaint) env.push_back("QUILLORA_PROBE_EXIT=1");
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<char*> args, envp;
        for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
        args.push_back(nullptr);
        for (const auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
        envp.push_back(nullptr);
        started = NowNs();
        pid_ = ::fork();
        if (pid_ == 0) {
            // dup2 onto itself would keep the close-on-exec flag.
            if (fds[1] == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Probed() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    Probed(const Probed&) = delete;
    Probed& operator=(const Probed&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of the probe, split into words; empty when none came in time.
    std::vector<std::string> Line(int timeoutMs = 15000) {
        const long long deadline = NowNs() + timeoutMs * 1000000LL;
        for (;;) {
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::istringstream in(buf_.substr(0, nl));
                buf_.erase(0, nl + 1);
                std::vector<std::string> words;
                for (std::string w; in >> w;) words.push_back(w);
                return words;
            }
            const long long left = (deadline - NowNs()) / 1000000;
            if (left <= 0) return {};
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            char tmp[256];
            const ssize_t n = ::read(fd_, tmp, sizeof tmp);
            if (n <= 0) return {};
            buf_.append(tmp, std::size_t(n));
        }
    }

    // Waits for the end; the peak resident size in KiB.
    long Wait() {
        rusage ru{};
        int st = 0;
        if (pid_ > 0 && ::wait4(pid_, &st, 0, &ru) == pid_) pid_ = -1;
        return ru.ru_maxrss;
    }

    long long started = 0;

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buf_;
};

struct Startup {
    double ms = 0;
    double rssMiB = 0;
};

Startup StartOnce(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Probed p(argv, env, true);
    const auto line = p.Line();
    if (line.size() < 3 || line[0] != "paint") throw std::runtime_error(argv[0] + " never painted");
    Startup s;
    s.ms = double(std::stoll(line[1]) - p.started) / 1e6;
    s.rssMiB = double(p.Wait()) / 1024.0;
    return s;
}

void StartupRows(const std::string& label, const std::vector<std::string>& env, int reps) {
    Row time{"start: exec → first complete paint (" + label + ")",
             "bare Qt dialog",
             "ms",
             {},
             {},
             "≤ 1.10"};
    Row rss{"peak RSS at start (" + label + ")", "bare Qt dialog", "MiB", {}, {}, "≤ 1.05"};
    const std::vector<std::string> real{QUILLORA_BIN};
    const std::vector<std::string> bare{QUILLORA_BARE, "--face", g_face};
    for (int i = 0; i < reps + 2; ++i) {
        const Startup a = StartOnce(real, env);
        const Startup b = StartOnce(bare, env);
        if (i < 2) continue;
        time.thing.push_back(a.ms);
        time.base.push_back(b.ms);
        rss.thing.push_back(a.rssMiB);
        rss.base.push_back(b.rssMiB);
    }
    Report(time);
    Report(rss);
}

void DropOn(QWidget* target, const std::vector<std::string>& names) {
    QList<QUrl> urls;
    for (const auto& n : names) urls << QUrl::fromLocalFile(QFile::decodeName(n.c_str()));
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

QWidget* ControlOf(CWnd& dlg, int id) { return dlg.impl()->child(id)->widget; }

void DropRows(Files& files, int reps, int* shownRecord) {
    CQuilloraDlg dlg;
    if (!dlg.Create(IDD_MAIN)) throw std::runtime_error("no main window");
    QWidget* window = dlg.impl()->widget;
    QApplication::processEvents();
    for (odds::OddsTable table : {odds::OddsTable::Quinella, odds::OddsTable::BracketQuinella}) {
        static_cast<QPushButton*>(
            ControlOf(dlg, table == odds::OddsTable::Quinella ? IDC_HORSE : IDC_BRACKET))
            ->click();
        DropOn(window, files.twoDays);
        QApplication::processEvents();
        if (dlg.m_nShownKind != table || dlg.m_nRaceCount != 36)
            throw std::runtime_error("the window did not take the drop");
        *shownRecord = dlg.m_nCurRace;
        CRect client;
        dlg.m_stGrid.GetClientRect(&client);
        const auto ops =
            bench::RecordGrid(dlg.m_aRecords, dlg.m_nRaceCount, dlg.m_nCurRace, table, client);
        const QFont font = dlg.m_fontCell.impl()->font;
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        const std::string name =
            table == odds::OddsTable::Quinella ? "quinella" : "bracket quinella";
        const std::string floorName =
            "read() + one QPainter, " + std::to_string(bench::CountTexts(ops)) + " texts";

        Row shown{"drop 36 races (2 files) → grid drawn and shown, " + name + ", offscreen",
                  floorName,
                  "ms",
                  {},
                  {},
                  "≤ 1.25"};
        Row handled{"  of it the drop handler alone (grid in the retained image)",
                    floorName,
                    "ms",
                    {},
                    {},
                    ""};
        Row lean{"  the same drop, grid drawn and shown",
                 "the same floor, each text drawn once in opaque mode",
                 "ms",
                 {},
                 {},
                 ""};
        std::vector<char> bytes(64 * 1024);
        auto floor = [&](bench::TextBoxes style) {
            const long long t0 = NowNs();
            for (const auto& path : files.twoDays) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                while (::read(fd, bytes.data(), bytes.size()) > 0) {
                }
                ::close(fd);
            }
            QPainter p(&image);
            bench::PaintOps(p, font, ops, style);
            p.end();
            return double(NowNs() - t0) / 1e6;
        };
        std::fprintf(stderr, "  grid %d x %d pixels, %d texts\n", client.Width(), client.Height(),
                     bench::CountTexts(ops));
        // Both floors draw the window's own grid, pixel for pixel.
        const QImage& grid = dlg.impl()->child(IDC_ODDS_GRID)->surface;
        for (auto style : {bench::TextBoxes::Measured, bench::TextBoxes::Opaque}) {
            floor(style);
            int differ = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    differ += !grid.valid(x, y) || grid.pixel(x, y) != image.pixel(x, y);
            std::fprintf(stderr, "  floor %s: %d pixels differ from the window's grid\n",
                         style == bench::TextBoxes::Measured ? "measured" : "opaque", differ);
        }
        for (int i = 0; i < reps + 20; ++i) {
            const long long t0 = NowNs();
            DropOn(window, files.twoDays);
            const long long t1 = NowNs();
            QApplication::processEvents();
            const long long t2 = NowNs();
            const double f = floor(bench::TextBoxes::Measured);
            const double g = floor(bench::TextBoxes::Opaque);
            if (i < 20) continue;
            handled.thing.push_back(double(t1 - t0) / 1e6);
            shown.thing.push_back(double(t2 - t0) / 1e6);
            lean.thing.push_back(double(t2 - t0) / 1e6);
            shown.base.push_back(f);
            handled.base.push_back(f);
            lean.base.push_back(g);
        }
        Report(shown);
        Report(handled);
        Report(lean);
    }
}

void IntakeRows(Files& files, int reps) {
    static odds::RaceRecord store[odds::kStoreSlots];
    auto load = [](const std::vector<std::string>& names) {
        HDROP h = winplat::makeDrop(names);
        const long long t0 = NowNs();
        // Fetched as the window fetches them.
        const int n = odds::LoadDroppedFiles(
            unsigned(names.size()),
            [h](unsigned index) {
                const UINT len = DragQueryFile(h, index, nullptr, 0);
                std::vector<char> name(std::size_t(len) + 1, '\0');
                DragQueryFile(h, index, name.data(), len + 1);
                return std::string(name.data(), len);
            },
            store);
        const long long t1 = NowNs();
        DragFinish(h);
        if (n != 36) throw std::runtime_error("the intake did not fill the store");
        return double(t1 - t0) / 1e6;
    };
    const auto& many = files.ManyNames();
    Row names{"intake of a drop of 10,000 names (store full after the first)",
              "open + close of the names",
              "ms",
              {},
              {},
              "≤ 1.5"};
    Interleave(
        2, reps, [&] { return load(many); },
        [&] {
            const long long t0 = NowNs();
            for (const auto& n : many) {
                const int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            return double(NowNs() - t0) / 1e6;
        },
        names);
    Report(names);
    // What the intake's own calls cost when nothing else is done around them:
    // a look that keeps devices unopened, then the open and close.
    Row calls{"  the same intake", "stat + open + close of the names", "ms", {}, {}, ""};
    Interleave(
        2, reps, [&] { return load(many); },
        [&] {
            const long long t0 = NowNs();
            for (const auto& n : many) {
                struct stat st;
                if (::stat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                const int fd = ::open(n.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            return double(NowNs() - t0) / 1e6;
        },
        calls);
    Report(calls);

    Row sparse{"intake of a 4 GiB sparse file (36 records first)",
               "the records in a 44 KB file",
               "µs",
               {},
               {},
               "≈ 1.00"};
    Interleave(
        20, reps * 10, [&] { return load({files.sparse}) * 1000; },
        [&] { return load({files.small}) * 1000; }, sparse);
    Report(sparse);
}

// The value after "KEY " on a line of the drag source's output.
std::string ProgramOut(const e2e::RunResult& r, const std::string& key) {
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

struct OnScreen {
    std::unique_ptr<Probed> prog;
    std::string window;
    int x = 0, y = 0;  // the middle of the grid
};

OnScreen StartOnDesktop(e2e::Desktop& desk, const std::vector<std::string>& argv,
                        const std::vector<std::string>& env, const std::string& title) {
    OnScreen s;
    s.prog = std::make_unique<Probed>(argv, env, false);
    const auto line = s.prog->Line();
    if (line.empty() || line[0] != "paint") throw std::runtime_error(title + " never painted");
    e2e::WaitUntil(e2e::milliseconds(10000), [&] {
        auto ids = desk.FindWindows(s.prog->pid(), "^" + title + "$");
        if (!ids.empty()) s.window = ids[0];
        return !ids.empty();
    });
    const auto g = desk.Geometry(s.window);
    if (s.window.empty() || !g) throw std::runtime_error("no window " + title);
    // The grid takes the window's middle.
    s.x = g->x + g->w / 2;
    s.y = g->y + g->h / 2;
    return s;
}

void XRows(Files& files, int reps, int shownRecord) {
    const std::string work = files.dir + "/x";
    fs::create_directories(work);
    e2e::Desktop desk(work);
    std::vector<std::string> env = BaseEnv(work);
    env.push_back("DISPLAY=" + desk.display());
    env.push_back("QT_QPA_PLATFORM=xcb");

    StartupRows("Xvfb", env, reps);

    OnScreen real = StartOnDesktop(desk, {QUILLORA_BIN}, env, "Nurvo Quillora");
    OnScreen bare = StartOnDesktop(
        desk,
        {QUILLORA_BARE, "--face", g_face, "--kind", "0", "--record", std::to_string(shownRecord)},
        env, "Bare dialog");

    auto drag = [&](OnScreen& s, std::vector<std::string> opts,
                    const std::vector<std::string>& names) {
        desk.Activate(s.window, e2e::milliseconds(5000));
        std::vector<std::string> argv{QUILLORA_DRAG};
        argv.insert(argv.end(), opts.begin(), opts.end());
        argv.push_back(std::to_string(s.x));
        argv.push_back(std::to_string(s.y));
        argv.insert(argv.end(), names.begin(), names.end());
        const e2e::RunResult r = desk.Run(argv, e2e::milliseconds(30000));
        if (r.exitCode != 0) throw std::runtime_error("drag source: " + r.err);
        return r;
    };
    auto dropOnce = [&](OnScreen& s) {
        const e2e::RunResult r = drag(s, {"--times"}, files.twoDays);
        const auto line = s.prog->Line();
        if (line.size() < 3 || line[0] != "drop") throw std::runtime_error("no paint after drop");
        const long long sent = std::stoll(ProgramOut(r, "drop"));
        return double(std::stoll(line[2]) - sent) / 1e6;
    };
    Row drop{"real XDND drop of 36 races (2 files) → grid on screen, bracket quinella, Xvfb",
             "bare dialog, same drop and grid",
             "ms",
             {},
             {},
             "≤ 1.30"};
    Interleave(
        2, reps * 2, [&] { return dropOnce(real); }, [&] { return dropOnce(bare); }, drop);
    Report(drop);

    auto movesOnce = [&](OnScreen& s, const std::vector<std::string>& names) {
        const e2e::RunResult r = drag(s, {"--times", "--moves", "20", "--no-drop"}, names);
        return double(std::stoll(ProgramOut(r, "moves"))) / 1e6;
    };
    Row two{"drag of 2 files over the window, 20 pointer moves, Xvfb",
            "bare dialog",
            "ms",
            {},
            {},
            "≤ 1.5"};
    Interleave(
        2, reps, [&] { return movesOnce(real, files.twoDays); },
        [&] { return movesOnce(bare, files.twoDays); }, two);
    Report(two);
    const auto& many = files.ManyNames();
    Row lots{"drag of 10,000 names, 20 pointer moves, Xvfb",
             "bare dialog",
             "ms",
             {},
             {},
             "≤ 2, flat in the names"};
    Interleave(
        1, reps, [&] { return movesOnce(real, many); }, [&] { return movesOnce(bare, many); },
        lots);
    Report(lots);
    // A move's own cost: 20 moves and the enter, less the enter alone.
    auto perMoveOf = [&](OnScreen& s, const std::vector<std::string>& names) {
        const e2e::RunResult none = drag(s, {"--times", "--moves", "0", "--no-drop"}, names);
        return (movesOnce(s, names) - double(std::stoll(ProgramOut(none, "moves"))) / 1e6) / 20;
    };
    Row perMove{"  one pointer move with 10,000 names ((20 moves − none) / 20)",
                "with 2 files",
                "ms",
                {},
                {},
                "≈ 1"};
    Interleave(
        1, reps, [&] { return perMoveOf(real, many); },
        [&] { return perMoveOf(real, files.twoDays); }, perMove);
    Report(perMove);
}

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n - 1;  // the directory's own
}

int Soak(Files& files, int drops) {
    const std::string d = files.dir + "/soak";
    fs::create_directories(d + "/sub");
    const std::string all = Files::Read(files.twoDays[0]) + Files::Read(files.twoDays[1]);
    const std::string rec = all.substr(0, odds::kRecordSize);
    Files::Write(d + "/empty.dat", "");
    Files::Write(d + "/short.dat", rec.substr(0, 600));
    std::string lfcr = rec;
    lfcr[odds::kRecordSize - 2] = '\n';
    lfcr[odds::kRecordSize - 1] = '\r';
    Files::Write(d + "/lfcr.dat", rec + lfcr + rec);
    Files::Write(d + "/tail.dat", all.substr(0, 3 * odds::kRecordSize) + "0123456789");
    ::mkfifo((d + "/pipe").c_str(), 0600);
    ::symlink((d + "/loop").c_str(), (d + "/loop").c_str());
    const std::vector<std::vector<std::string>> drops_ = {
        files.twoDays,
        {d + "/missing.dat", d + "/sub", d + "/empty.dat", d + "/short.dat"},
        {d + "/lfcr.dat", files.twoDays[1], "/dev/null", d + "/pipe"},
        {files.sparse, d + "/tail.dat", d + "/loop"},
        {d + "/short.dat", "/proc/self/mem", d + "/tail.dat"},
        {files.twoDays[1], files.twoDays[0], files.twoDays[1]},
    };

    CQuilloraDlg dlg;
    if (!dlg.Create(IDD_MAIN)) throw std::runtime_error("no main window");
    QWidget* window = dlg.impl()->widget;
    auto* combo = static_cast<QComboBox*>(ControlOf(dlg, IDC_RACE_LIST));
    auto* bracket = static_cast<QPushButton*>(ControlOf(dlg, IDC_BRACKET));
    auto* horse = static_cast<QPushButton*>(ControlOf(dlg, IDC_HORSE));
    QApplication::processEvents();

    const int warm = std::min(1000, drops / 10);
    long warmRss = 0;
    int warmFds = 0;
    const int startFds = OpenDescriptors();
    const long long t0 = NowNs();
    long long loaded = 0;
    for (int i = 0; i < drops; ++i) {
        if (i == warm) {
            warmRss = StatusKiB("VmRSS:");
            warmFds = OpenDescriptors();
            std::printf("after %d drops (warm-up): RSS %.1f MiB, %d open descriptors\n", i,
                        double(warmRss) / 1024, warmFds);
            std::fflush(stdout);
        }
        DropOn(window, drops_[std::size_t(i) % drops_.size()]);
        loaded += dlg.m_nRaceCount;
        QApplication::processEvents();
        // Between drops: the other bet kind, and another race when there is one.
        (i % 3 == 0 ? horse : bracket)->click();
        if (combo->count() > 1) {
            const int to = (i * 7) % combo->count();
            combo->setCurrentIndex(to);
            emit combo->activated(to);
        }
        QApplication::processEvents();
    }
    const double secs = double(NowNs() - t0) / 1e9;
    const long endRss = StatusKiB("VmRSS:");
    const int endFds = OpenDescriptors();
    std::printf("after %d drops: RSS %.1f MiB (peak %.1f MiB), %d open descriptors\n", drops,
                double(endRss) / 1024, double(StatusKiB("VmHWM:")) / 1024, endFds);
    std::printf("descriptors before the first drop: %d; races loaded in all: %lld; %.1f s\n",
                startFds, loaded, secs);
    std::printf("RSS growth after warm-up: %+.1f KiB over %d drops\n", double(endRss - warmRss),
                drops - warm);
    return endFds == warmFds ? 0 : 1;
}

long Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return sysconf(_SC_NPROCESSORS_ONLN);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int reps = 21;
    int soak = 0;
    const char* out = nullptr;
    std::string rows = "start,drop,intake,x";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soak") == 0)
            soak = i + 1 < argc ? std::atoi(argv[++i]) : 10000;
        else if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc)
            reps = std::max(3, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
    }
    try {
        Files files;
        const std::string runtime = files.dir + "/run";
        ::mkdir(runtime.c_str(), 0700);
        if (!std::getenv("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        QApplication app(argc, argv);
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
        winplat::RegisterResources(&quillora::ProgramResources());
        if (soak > 0) return Soak(files, soak);
        {
            CQuilloraDlg probe;
            if (!probe.Create(IDD_MAIN)) throw std::runtime_error("no main window");
            const QFont font = probe.impl()->widget->font();
            g_face = font.family().toStdString();
            g_drawnWith = QFontInfo(font).family().toStdString();
        }

        std::fprintf(stderr, "measuring, %d rounds a row...\n", reps);
        int shownRecord = 0;
        auto wanted = [&](const char* part) { return rows.find(part) != std::string::npos; };
        if (wanted("start")) {
            auto env = BaseEnv(files.dir);
            env.push_back("QT_QPA_PLATFORM=offscreen");
            StartupRows("offscreen", env, reps);
        }
        if (wanted("drop") || wanted("x")) DropRows(files, reps * 10, &shownRecord);
        if (wanted("intake")) IntakeRows(files, reps);
        if (wanted("x")) XRows(files, reps, shownRecord);

        char date[64];
        const std::time_t now = std::time(nullptr);
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
        std::FILE* table = out ? std::fopen(out, "w") : nullptr;
        for (std::FILE* f : {stdout, table}) {
            if (!f) continue;
            std::fprintf(
                f, "%s, %ld cores (nproc), %d rounds a row, medians; face %s, drawn with %s\n\n",
                date, Cores(), reps, g_face.c_str(), g_drawnWith.c_str());
            std::fprintf(f, "| what a user does | now | floor beside it | ratio | goal |\n");
            std::fprintf(f, "|---|---|---|---|---|\n");
            for (const Row& r : g_rows) PrintRow(f, r);
        }
        if (table) std::fclose(table);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

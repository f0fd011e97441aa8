#include "cli/intake/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/intake/archive.h"
#include "cli/intake/read_ahead.h"
#include "cli/l10n/l10n.h"
#include "odds/intake.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

ArchiveReader archiveReader = nullptr;

// Reads the FILE's first bytes, as many as a record has. False on a read
// error (errno).
bool ReadHead(ArchiveInput& in) {
    char buf[odds::kRecordSize];
    while (in.head.size() < sizeof buf) {
        const std::size_t want = sizeof buf - in.head.size();
        const ssize_t n = ::read(in.fd, buf, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        in.head.append(buf, std::size_t(n));
    }
    return true;
}

bool StartsWithRecord(const std::string& head) {
    return head.size() >= odds::kRecordSize && head[odds::field::kTerminator] == '\r' &&
           head[odds::field::kTerminator + 1] == '\n';
}

// The store's size, as messages give it.
const std::string kStoreSize = std::to_string(odds::kStoreSlots);

// Where the records of the FILEs go: into the viewer's store of 36 slots, or
// on to a sink one by one with no limit.
class Target {
public:
    virtual ~Target() = default;
    virtual bool Full() const = 0;
    // False when the record filled the last slot.
    virtual bool Take(const odds::RaceRecord& record, const Source& source) = 0;
    virtual long long Count() const = 0;
    // Gives back what a FILE brought, where that can still be done.
    virtual void Rollback(long long count) = 0;

    // The record loop's buffer, made once for every FILE of the run.
    std::unique_ptr<unsigned char[]> buffer;
};

class StoreTarget : public Target {
public:
    explicit StoreTarget(Loaded& out) : out_(out) {}
    bool Full() const override { return out_.count >= int(odds::kStoreSlots); }
    bool Take(const odds::RaceRecord& record, const Source& source) override {
        out_.sources[out_.count] = source;
        out_.store[out_.count++] = record;
        return !Full();
    }
    long long Count() const override { return out_.count; }
    void Rollback(long long count) override { out_.count = int(count); }

private:
    Loaded& out_;
};

class SinkTarget : public Target {
public:
    explicit SinkTarget(const RecordSink& sink) : sink_(sink) {}
    bool Full() const override { return false; }
    bool Take(const odds::RaceRecord& record, const Source& source) override {
        sink_(record, source);
        ++count_;
        return true;
    }
    long long Count() const override { return count_; }
    // What was handed on is out already.
    void Rollback(long long) override {}

private:
    const RecordSink& sink_;
    long long count_ = 0;
};

// The record loop of the intake over a source of any number of records:
// whole records that end in CR LF, up to the first bad or short one, read
// in large pieces.
class RecordStream {
public:
    static constexpr std::size_t kBufferSize = 64 * odds::kRecordSize;
    // buf holds kBufferSize bytes; one serves every FILE of a run.
    RecordStream(const odds::ByteSource& source, unsigned char* buf) : source_(source), buf_(buf) {}

    // Hands each record to take, which returns false to stop after it.
    template <class Take>
    odds::RecordsEnd Run(Take take) {
        for (;;) {
            while (end_ - pos_ >= odds::kRecordSize) {
                const unsigned char* rec = buf_ + pos_;
                if (rec[odds::field::kTerminator] != '\r' ||
                    rec[odds::field::kTerminator + 1] != '\n')
                    return odds::RecordsEnd::NoTerminator;
                pos_ += odds::kRecordSize;
                if (!take(*reinterpret_cast<const odds::RaceRecord*>(rec)))
                    return odds::RecordsEnd::StoreFull;
            }
            // What is left of a record moves to the front for the next piece.
            std::memmove(buf_, buf_ + pos_, end_ - pos_);
            end_ -= pos_;
            pos_ = 0;
            const long n = source_(buf_ + end_, kBufferSize - end_);
            if (n < 0) return odds::RecordsEnd::ReadFailed;
            if (n == 0) return end_ == 0 ? odds::RecordsEnd::Clean : odds::RecordsEnd::ShortRecord;
            end_ += std::size_t(n);
        }
    }

    // Whether anything follows the record taken last.
    bool MoreLeft() {
        if (end_ > pos_) return true;
        unsigned char probe;
        return source_(&probe, 1) > 0;
    }

private:
    const odds::ByteSource& source_;
    unsigned char* buf_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

class FileReader {
public:
    // opened: what the read-ahead made of the FILE.
    FileReader(const std::string& file, Target& target, Loaded* loaded, const LoadOptions& options,
               Opened opened = Opened())
        : opened_(std::move(opened)),
          file_(file),
          target_(target),
          loaded_(loaded),
          options_(options) {}

    // Returns false when the FILE failed.
    bool Read() {
        const long long start = start_ = target_.Count();
        const std::size_t dropStart = loaded_ ? loaded_->drop.size() : 0;
        const bool ok = ReadAll();
        if (!ok) {
            // A damaged archive gives the viewer's store nothing.
            target_.Rollback(start);
            if (loaded_) loaded_->drop.resize(dropStart);
            return false;
        }
        if (target_.Count() == start) {
            if (full_)
                Report(Shown() + ": " +
                       Arg(L10n::tr("not read: the %1 races one drop holds were already loaded"),
                           {kStoreSize}));
            else if (members_ == 0)
                Report(Shown() + ": " + L10n::tr("no race record in it"));
            else
                Report(Shown() + ": " + L10n::tr("no valid race record in it"));
            return false;
        }
        return true;
    }

private:
    void Report(const std::string& text) {
        if (options_.report) options_.report(text);
    }

    bool ReadAll() {
        if (target_.Full()) {
            full_ = true;
            if (opened_.kind == Opened::Descriptor) ::close(opened_.fd);
            return true;
        }
        // A regular file of records read ahead whole is served from memory.
        if (opened_.kind == Opened::Whole)
            return ReadRecordFile({-1, true, {}}, opened_.bytes, off_t(opened_.bytes.size()));
        const bool standardInput = file_ == "-";
        int fd = STDIN_FILENO;
        if (opened_.kind == Opened::Descriptor) {
            fd = opened_.fd;
        } else if (!standardInput) {
            if (opened_.kind == Opened::Failed)
                errno = opened_.error;
            else
                fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (opened_.kind == Opened::Failed || fd < 0) {
                Report(Shown() + ": " + std::strerror(errno));
                return false;
            }
        }
        struct stat st {};
        bool ok = false;
        if (::fstat(fd, &st) != 0)
            Report(Shown() + ": " + std::strerror(errno));
        else if (S_ISDIR(st.st_mode))
            Report(Shown() + ": " + std::strerror(EISDIR));
        else
            // Standard input is read as a stream even when it is a file.
            ok = ReadFrom({fd, !standardInput && S_ISREG(st.st_mode), {}},
                          !standardInput && S_ISREG(st.st_mode) ? st.st_size : 0);
        if (!standardInput) ::close(fd);
        return ok;
    }

    // size: a regular file's size when it was opened, else 0.
    bool ReadFrom(ArchiveInput in, off_t size = 0) {
        if (!ReadHead(in)) {
            Report(Shown() + ": " + std::strerror(errno));
            return false;
        }
        if (in.head.empty()) return true;
        if (StartsWithRecord(in.head)) return ReadRecordFile(in, in.head, size);
        // The unpacking reads a file that seeks from its start.
        if (in.seekable && ::lseek(in.fd, 0, SEEK_SET) != 0) {
            Report(Shown() + ": " + std::strerror(errno));
            return false;
        }
        if (!archiveReader) {
            Report(Shown() + ": no unpacking in this program");
            return false;
        }
        const ArchiveEnd end = archiveReader(
            in, options_.maxDecoded, [&](const ArchiveMember& m, const odds::ByteSource& data) {
                const bool isMember = m.kind == ArchiveMember::Member;
                const std::string shown = isMember ? Shown() + ": " + DisplayName(m.name) : Shown();
                if (target_.Full()) {
                    full_ = true;
                    Report(shown + ": " +
                           Arg(L10n::tr("not read, nor the members after it: the %1 races one "
                                        "drop holds are loaded"),
                               {kStoreSize}));
                    return Taken::Stop;
                }
                const bool plainFile = m.kind == ArchiveMember::Plain && in.seekable;
                if (!ReadMember(&shown, plainFile ? file_ : std::string(), data,
                                isMember ? NameText(m.name) : std::string()))
                    return Taken::Failed;
                // A store that filled with the member's last record goes on to
                // name the next member it cannot take.
                return Taken::Next;
            });
        if (!end.ok) {
            // Records handed on before the damage are out already; say so.
            const long long before = loaded_ ? 0 : target_.Count() - start_;
            Report(Shown() + ": " + DisplayName(end.why) +
                   (before > 0 ? "; " + Arg(L10n::tr("%1 races before the damage were read"),
                                            {std::to_string(before)})
                               : std::string()));
        }
        return end.ok;
    }

    // A file of records read as it is, its first bytes served again. A
    // regular file ends at the size it had when it was opened, which saves
    // asking the kernel for an end it already told; one whose size says
    // nothing (0, as procfs gives) is read to its end.
    bool ReadRecordFile(const ArchiveInput& in, std::string_view head, off_t size) {
        std::size_t served = 0;
        off_t read = off_t(head.size());
        int error = 0;
        const odds::ByteSource source = [&](unsigned char* buf, std::size_t want) -> long {
            if (served < head.size()) {
                const std::size_t n = std::min(want, head.size() - served);
                std::memcpy(buf, head.data() + served, n);
                served += n;
                return long(n);
            }
            if (size > 0 && read >= size) return 0;
            for (;;) {
                const ssize_t n = ::read(in.fd, buf, want);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) error = errno;
                if (n > 0) read += n;
                return long(n);
            }
        };
        const bool ok = ReadMember(nullptr, in.seekable ? file_ : std::string(), source);
        if (!ok) Report(Shown() + ": " + std::strerror(error));
        return ok;
    }

    // One file or member: its records to the target, as a dropped file is
    // read. False only when reading it failed.
    // shownMember names a member in messages; the FILE is named when null.
    bool ReadMember(const std::string* shownMember, const std::string& path,
                    const odds::ByteSource& source, const std::string& member = std::string()) {
        const auto shown = [&] { return shownMember ? *shownMember : Shown(); };
        ++members_;
        std::string kept;
        const bool keep = loaded_ && options_.keepDrop && path.empty();
        const odds::ByteSource counted = [&](unsigned char* buf, std::size_t size) -> long {
            const long n = source(buf, size);
            if (keep && n > 0) kept.append(reinterpret_cast<const char*>(buf), std::size_t(n));
            return n;
        };
        Source where{file_, member, 0};
        long long taken = 0;
        if (!target_.buffer) target_.buffer.reset(new unsigned char[RecordStream::kBufferSize]);
        RecordStream stream(counted, target_.buffer.get());
        const odds::RecordsEnd end = stream.Run([&](const odds::RaceRecord& record) {
            where.record = ++taken;
            return target_.Take(record, where);
        });
        const std::string at = std::to_string(taken + 1);
        switch (end) {
            case odds::RecordsEnd::Clean:
                break;
            case odds::RecordsEnd::ShortRecord:
                Report(shown() + ": " +
                       Arg(L10n::tr("record %1 is incomplete; it is left out"), {at}));
                break;
            case odds::RecordsEnd::NoTerminator:
                Report(
                    shown() + ": " +
                    Arg(L10n::tr("record %1 does not end in CR LF; it and the rest are left out"),
                        {at}));
                break;
            case odds::RecordsEnd::StoreFull: {
                full_ = true;
                // The store filled with this source's last record: nothing
                // of it was left out.
                if (!stream.MoreLeft()) break;
                Report(shown() + ": " +
                       Arg(L10n::tr("record %1 and the rest are left out: the %2 races one drop "
                                    "holds are loaded"),
                           {at, kStoreSize}));
                break;
            }
            case odds::RecordsEnd::ReadFailed:
                return false;
        }
        if (loaded_ && options_.keepDrop && taken > 0)
            loaded_->drop.push_back(DropItem{path, std::move(kept)});
        return true;
    }

    Opened opened_;
    std::string file_;
    // The FILE as messages name it, made when the first one does.
    const std::string& Shown() {
        if (shown_.empty()) shown_ = file_ == "-" ? L10n::tr("standard input") : DisplayName(file_);
        return shown_;
    }
    std::string shown_;
    Target& target_;
    Loaded* loaded_;  // the store, when the target is the viewer's
    const LoadOptions& options_;
    bool full_ = false;
    long long start_ = 0;
    int members_ = 0;
};

}  // namespace

void SetArchiveReader(ArchiveReader reader) { archiveReader = reader; }

void GuardStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one, as those below are open.
        const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

void LoadFiles(const std::vector<std::string>& files, Loaded& out, const LoadOptions& options) {
    StoreTarget store(out);
    for (const std::string& file : files) {
        if (!FileReader(file, store, &out, options).Read()) out.anyFailed = true;
    }
}

bool ReadFiles(const std::vector<std::string>& files, const RecordSink& sink,
               const LoadOptions& options) {
    SinkTarget target(sink);
    bool failed = false;
    std::optional<ReadAhead> ahead;
    if (ReadAhead::Worthwhile(files)) ahead.emplace(files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        Opened opened = ahead ? ahead->Take(k) : Opened();
        if (!FileReader(files[k], target, nullptr, options, std::move(opened)).Read())
            failed = true;
    }
    return !failed;
}

}  // namespace qodds

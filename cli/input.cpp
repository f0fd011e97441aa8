#include "cli/input.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/l10n.h"
#include "odds/intake.h"
#include "winplat/base/codec.h"

namespace qodds {
namespace {

// The bytes of one FILE: what was looked at to tell records from an archive
// comes first, then the rest of the descriptor. Optionally keeps a copy of
// everything served, for a drop of the same bytes.
class Stream {
public:
    explicit Stream(int fd) : fd_(fd) {}

    // Reads up to n bytes ahead without consuming them.
    const std::string& Peek(std::size_t n) {
        while (head_.size() < n && !atEnd_) {
            char buf[4096];
            const long got =
                Raw(reinterpret_cast<unsigned char*>(buf), std::min(sizeof buf, n - head_.size()));
            if (got <= 0) {
                atEnd_ = true;
                failed_ = got < 0;
                break;
            }
            head_.append(buf, std::size_t(got));
        }
        return head_;
    }

    long Read(unsigned char* buf, std::size_t size) {
        if (pos_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - pos_);
            std::memcpy(buf, head_.data() + pos_, n);
            pos_ += n;
            return long(n);
        }
        if (failed_) return -1;
        return Raw(buf, size);
    }

    int error() const { return error_; }

private:
    long Raw(unsigned char* buf, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(fd_, buf, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = errno;
            return long(n);
        }
    }

    int fd_;
    std::string head_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
    int error_ = 0;
};

struct ArchiveCtx {
    Stream* stream;
    unsigned char buf[65536];
};

la_ssize_t ArchiveRead(struct archive*, void* data, const void** out) {
    auto* ctx = static_cast<ArchiveCtx*>(data);
    const long n = ctx->stream->Read(ctx->buf, sizeof ctx->buf);
    *out = ctx->buf;
    return la_ssize_t(n);
}

bool StartsWithRecord(const std::string& head) {
    return head.size() >= odds::kRecordSize && head[odds::field::kTerminator] == '\r' &&
           head[odds::field::kTerminator + 1] == '\n';
}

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
    FileReader(const std::string& file, Target& target, Loaded* loaded, const LoadOptions& options)
        : file_(file),
          shown_(file == "-" ? L10n::tr("standard input") : DisplayName(file)),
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
                Report(shown_ + ": " +
                       L10n::tr("not read: the 36 races one drop holds were already loaded"));
            else if (members_ == 0)
                Report(shown_ + ": " + L10n::tr("no race record in it"));
            else
                Report(shown_ + ": " + L10n::tr("no valid race record in it"));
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
            return true;
        }
        int fd = 0;
        if (file_ != "-") {
            fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) {
                Report(shown_ + ": " + std::strerror(errno));
                return false;
            }
        }
        struct stat st {};
        bool ok = true;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            Report(shown_ + ": " + std::strerror(EISDIR));
            ok = false;
        } else {
            regular_ = file_ != "-" && S_ISREG(st.st_mode);
            Stream stream(fd);
            ok = ReadStream(stream);
        }
        if (fd != 0) ::close(fd);
        return ok;
    }

    bool ReadStream(Stream& stream) {
        const std::string& head = stream.Peek(odds::kRecordSize);
        if (stream.error() != 0) {
            Report(shown_ + ": " + std::strerror(stream.error()));
            return false;
        }
        if (head.empty()) return true;
        if (StartsWithRecord(head)) {
            const bool ok =
                ReadMember(shown_, regular_ ? file_ : std::string(),
                           [&](unsigned char* b, std::size_t n) { return stream.Read(b, n); });
            if (!ok) Report(shown_ + ": " + std::strerror(stream.error()));
            return ok;
        }
        return ReadArchive(stream);
    }

    bool ReadArchive(Stream& stream) {
        struct archive* a = archive_read_new();
        archive_read_support_filter_all(a);
        // Every archive format but mtree, whose reader takes lines of plain
        // text for an archive; raw passes a file that is only compressed.
        archive_read_support_format_7zip(a);
        archive_read_support_format_ar(a);
        archive_read_support_format_cab(a);
        archive_read_support_format_cpio(a);
        archive_read_support_format_iso9660(a);
        archive_read_support_format_lha(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_warc(a);
        archive_read_support_format_xar(a);
        archive_read_support_format_zip(a);
        archive_read_support_format_raw(a);
        // LHa archives hold their names in Shift_JIS; without being told so
        // the reader gives up on the first name it cannot convert.
        archive_read_set_options(a, "lha:hdrcharset=CP932");
        auto ctx = std::make_unique<ArchiveCtx>();
        ctx->stream = &stream;
        bool ok = archive_read_open(a, ctx.get(), nullptr, ArchiveRead, nullptr) == ARCHIVE_OK;
        bool first = true;
        bool plain = false;
        while (ok) {
            struct archive_entry* entry = nullptr;
            const int r = archive_read_next_header(a, &entry);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                ok = false;
                break;
            }
            const bool raw = archive_format(a) == ARCHIVE_FORMAT_RAW;
            if (first && raw && archive_filter_count(a) <= 1) {
                // Not an archive: the FILE is read as it is.
                plain = true;
                ok = ReadMember(shown_, regular_ ? file_ : std::string(), ArchiveSource(a));
                break;
            }
            first = false;
            if (archive_entry_filetype(entry) != AE_IFREG) continue;
            if (target_.Full()) {
                full_ = true;
                Report(shown_ + ": " + MemberName(entry) + ": " +
                       L10n::tr("not read, nor the members after it: the 36 races one drop holds "
                                "are loaded"));
                break;
            }
            std::string shown = shown_;
            std::string member;
            if (!raw) {
                member = MemberName(entry);
                shown += ": " + member;
            }
            if (!ReadMember(shown, std::string(), ArchiveSource(a), member)) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            const char* why = archive_error_string(a);
            // Records handed on before the damage are out already; say so.
            const long long before = loaded_ ? 0 : target_.Count() - start_;
            Report(shown_ + ": " +
                   (plain ? L10n::tr("read failed") : L10n::tr("damaged or unreadable archive")) +
                   (why ? std::string(": ") + why : "") +
                   (before > 0 ? "; " + Arg(L10n::tr("%1 races before the damage were read"),
                                            {std::to_string(before)})
                               : std::string()));
        }
        archive_read_free(a);
        return ok;
    }

    static odds::ByteSource ArchiveSource(struct archive* a) {
        return [a](unsigned char* buf, std::size_t size) -> long {
            const la_ssize_t n = archive_read_data(a, buf, size);
            return n < 0 ? -1 : long(n);
        };
    }

    // A name the archive marks as Unicode comes as UTF-8; any other is taken
    // as its bytes, which archives made on Japanese systems hold in Shift_JIS.
    static std::string MemberName(struct archive_entry* entry) {
        if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
        const char* bytes = archive_entry_pathname(entry);
        return bytes ? DisplayName(bytes) : std::string("?");
    }

    // One file or member: its records to the target, as a dropped file is
    // read. False only when reading it failed.
    bool ReadMember(const std::string& shown, const std::string& path, odds::ByteSource source,
                    const std::string& member = std::string()) {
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
                Report(shown + ": " +
                       Arg(L10n::tr("record %1 is incomplete; it is left out"), {at}));
                break;
            case odds::RecordsEnd::NoTerminator:
                Report(
                    shown + ": " +
                    Arg(L10n::tr("record %1 does not end in CR LF; it and the rest are left out"),
                        {at}));
                break;
            case odds::RecordsEnd::StoreFull: {
                full_ = true;
                // The store filled with this source's last record: nothing
                // of it was left out.
                if (!stream.MoreLeft()) break;
                Report(shown + ": " +
                       Arg(L10n::tr("record %1 and the rest are left out: the 36 races one drop "
                                    "holds are loaded"),
                           {at}));
                break;
            }
            case odds::RecordsEnd::ReadFailed:
                return false;
        }
        if (loaded_ && options_.keepDrop && taken > 0)
            loaded_->drop.push_back(DropItem{path, std::move(kept)});
        return true;
    }

    std::string file_;
    std::string shown_;
    Target& target_;
    Loaded* loaded_;  // the store, when the target is the viewer's
    const LoadOptions& options_;
    bool regular_ = false;
    bool full_ = false;
    long long start_ = 0;
    int members_ = 0;
};

}  // namespace

std::string DisplayName(const std::string& bytes) {
    return winplat::IsUtf8(bytes) ? bytes : winplat::Cp932ToUtf8(bytes);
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
    for (const std::string& file : files) {
        if (!FileReader(file, target, nullptr, options).Read()) failed = true;
    }
    return !failed;
}

}  // namespace qodds

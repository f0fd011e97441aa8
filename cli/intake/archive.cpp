#include "cli/intake/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/intake/archive_formats.h"
#include "cli/l10n/l10n.h"
#include "odds/record.h"

namespace qodds {
namespace {

using namespace unpack;

// The archive's bytes, as libarchive's client callbacks ask for them. The
// input is read twice from its start (see Reader): a regular file seeks back,
// a stream serves again what it served the first time.
class Source {
public:
    explicit Source(const ArchiveInput& in) : in_(in), prefix_(in.seekable ? "" : in.head) {
        struct stat st {};
        if (in.seekable && ::fstat(in.fd, &st) == 0) size_ = st.st_size;
    }

    la_ssize_t Read(struct archive* a, const void** out) {
        if (prefixAt_ < prefix_.size()) {
            *out = prefix_.data() + prefixAt_;
            const std::size_t n = prefix_.size() - prefixAt_;
            prefixAt_ = prefix_.size();
            return Served(prefix_.data() + prefixAt_ - n, n);
        }
        for (;;) {
            const ssize_t n = ::read(in_.fd, buf_, sizeof buf_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                archive_set_error(a, errno, "%s", std::strerror(errno));
                return ARCHIVE_FATAL;
            }
            *out = buf_;
            return Served(reinterpret_cast<const char*>(buf_), std::size_t(n));
        }
    }

    // Passes over bytes of a regular file without reading them, never past its
    // end, so that a cut archive shows as one.
    la_int64_t Skip(la_int64_t request) {
        const off_t at = ::lseek(in_.fd, 0, SEEK_CUR);
        if (at < 0 || at >= size_ || request <= 0) return 0;
        const off_t n = std::min<off_t>(off_t(request), size_ - at);
        return ::lseek(in_.fd, n, SEEK_CUR) < 0 ? 0 : la_int64_t(n);
    }

    la_int64_t Seek(la_int64_t offset, int whence) {
        const off_t at = ::lseek(in_.fd, off_t(offset), whence);
        return at < 0 ? ARCHIVE_FATAL : la_int64_t(at);
    }

    // Back to the start: what a stream served is kept until then, and kept
    // again for another rewind where one is to follow.
    bool Rewind(bool again) {
        served_ = nonZeroEnd_ = 0;
        keep_ = again;
        tail_.clear();
        if (in_.seekable) return ::lseek(in_.fd, 0, SEEK_SET) == 0;
        prefix_ = kept_ + prefix_.substr(prefixAt_);
        prefixAt_ = 0;
        kept_.clear();
        return true;
    }

    // Whether every byte from the offset to the end of the input is zero: the
    // padding some archivers add after an archive's end.
    bool ZerosFrom(std::uint64_t offset) {
        if (in_.seekable) {
            for (;;) {
                const ssize_t n = ::pread(in_.fd, buf_, sizeof buf_, off_t(offset));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return false;
                if (n == 0) return true;
                if (!AllZero(buf_, std::size_t(n))) return false;
                offset += std::uint64_t(n);
            }
        }
        if (nonZeroEnd_ > offset) return false;
        for (;;) {
            const ssize_t n = ::read(in_.fd, buf_, sizeof buf_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n == 0;
            if (!AllZero(buf_, std::size_t(n))) return false;
        }
    }

    // Whether the input ends in a zip's end of central directory: the 22
    // bytes that begin "PK\5\6" and its comment, which a zip's readers find
    // it by. Without it the streaming reader takes the first central
    // directory entry for the end, and a zip cut anywhere behind its last
    // member's data would read as whole.
    bool EndsInZipDirectory() {
        std::string tail;
        if (in_.seekable) {
            const off_t n = std::min<off_t>(size_, off_t(kZipTail));
            tail.resize(std::size_t(n));
            for (std::size_t got = 0; got < tail.size();) {
                const ssize_t r =
                    ::pread(in_.fd, tail.data() + got, tail.size() - got, size_ - n + off_t(got));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return false;
                got += std::size_t(r);
            }
        } else {
            for (;;) {
                const ssize_t r = ::read(in_.fd, buf_, sizeof buf_);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) return false;
                if (r == 0) break;
                Served(reinterpret_cast<const char*>(buf_), std::size_t(r));
            }
            tail = tail_;
        }
        for (std::size_t p = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; p-- > 0;) {
            if (tail.compare(p, 4, "PK\5\6") != 0) continue;
            const std::size_t comment = static_cast<unsigned char>(tail[p + 20]) |
                                        static_cast<unsigned char>(tail[p + 21]) << 8;
            if (p + 22 + comment == tail.size()) return true;
        }
        return false;
    }

private:
    static constexpr std::size_t kZipTail = 22 + 65535;

    static bool AllZero(const unsigned char* p, std::size_t n) {
        return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
    }

    la_ssize_t Served(const char* p, std::size_t n) {
        if (!in_.seekable) {
            if (keep_) kept_.append(p, n);
            tail_.append(p, n);
            if (tail_.size() > 2 * kZipTail) tail_.erase(0, tail_.size() - kZipTail);
        }
        for (std::size_t k = n; k > 0; --k)
            if (p[k - 1] != 0) {
                nonZeroEnd_ = served_ + k;
                break;
            }
        served_ += n;
        return la_ssize_t(n);
    }

    const ArchiveInput& in_;
    off_t size_ = 0;
    std::string prefix_;  // stream: served before the descriptor's bytes
    std::size_t prefixAt_ = 0;
    bool keep_ = true;  // stream: keep what is served, to serve it again
    std::string kept_;
    std::string tail_;              // stream: the last bytes served
    std::uint64_t served_ = 0;      // stream: bytes handed out so far
    std::uint64_t nonZeroEnd_ = 0;  // stream: just past the last non-zero byte handed out
    unsigned char buf_[65536];
};

la_ssize_t ReadCallback(struct archive* a, void* data, const void** out) {
    return static_cast<Source*>(data)->Read(a, out);
}
la_int64_t SkipCallback(struct archive*, void* data, la_int64_t request) {
    return static_cast<Source*>(data)->Skip(request);
}
la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
    return static_cast<Source*>(data)->Seek(offset, whence);
}

class Reader {
public:
    Reader(const ArchiveInput& in, std::uint64_t maxDecoded, const MemberTaker& take)
        : in_(in), source_(in), max_(maxDecoded), take_(take) {}

    ArchiveEnd Run() {
        if (const Filter* f = RefusedFilter(in_.head))
            return {
                false,
                Arg(L10n::tr("%1 compression is not supported: it would need an outside program"),
                    {f->name})};
        // The library reads ahead while it tells the formats apart, and once
        // it has met the end of the input it no longer gives the last bytes to
        // a header that asks for more than there are: a tar cut inside a
        // header would end without a word. So the first passes only learn the
        // filters and the format, and the last reads with those alone, which
        // read no further ahead than their headers.
        std::vector<const Filter*> filters;
        bool records = false;
        bool ok = Probe(true, filters, records);
        if (ok && !records) ok = source_.Rewind(true) && Probe(false, filters, records);
        if (ok && format_ != 0) {
            const int format = format_;
            archive_read_free(a_);
            a_ = archive_read_new();
            ok = source_.Rewind(false) &&
                 archive_read_support_format_by_code(a_, format) == ARCHIVE_OK;
            for (const Filter* f : filters) f->enable(a_);
            ok = ok && Open() && ReadMembers();
        }
        ArchiveEnd end{ok, {}};
        if (!ok) end.why = Why();
        archive_read_free(a_);
        return end;
    }

private:
    // Opens the input with every filter decoded here and reads the first
    // header: with the raw format alone, to learn the filters and whether
    // they hold a file of records, which is read as such whatever else its
    // first bytes could pass for (a record of course 07 whose uninterpreted
    // bytes are "0707" begins as a cpio archive does); or with every format,
    // to learn which one the input is. A first header that is the end leaves
    // no format: an archive without members.
    bool Probe(bool rawOnly, std::vector<const Filter*>& filters, bool& records) {
        if (a_) archive_read_free(a_);
        a_ = archive_read_new();
        EnableFiltersInProcess(a_);
        if (!rawOnly) EnableArchiveFormats(a_);
        archive_read_support_format_raw(a_);
        if (!Open()) return false;
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a_, &entry);
        format_ = r == ARCHIVE_EOF ? 0 : archive_format(a_);
        if (r == ARCHIVE_EOF) return true;
        if (r < ARCHIVE_WARN) return false;
        filters.clear();
        for (int k = archive_filter_count(a_) - 2; k >= 0; --k)
            if (const Filter* f = FilterOfCode(archive_filter_code(a_, k))) filters.push_back(f);
        if (rawOnly && !filters.empty()) {
            unsigned char head[odds::kRecordSize];
            std::size_t got = 0;
            while (got < sizeof head) {
                const la_ssize_t n = archive_read_data(a_, head + got, sizeof head - got);
                if (n <= 0) break;
                got += std::size_t(n);
            }
            records = got == sizeof head && head[odds::field::kTerminator] == '\r' &&
                      head[odds::field::kTerminator + 1] == '\n';
        }
        return true;
    }

    bool Open() {
        // LHa names are taken as bytes (see LhaName).
        archive_read_set_options(a_, "lha:hdrcharset=ISO-8859-1");
        archive_clear_error(a_);
        archive_read_set_callback_data(a_, &source_);
        archive_read_set_read_callback(a_, ReadCallback);
        if (in_.seekable) {
            archive_read_set_skip_callback(a_, SkipCallback);
            archive_read_set_seek_callback(a_, SeekCallback);
        }
        return archive_read_open1(a_) == ARCHIVE_OK;
    }

    bool ReadMembers() {
        for (bool first = true;; first = false) {
            struct archive_entry* entry = nullptr;
            const int r = archive_read_next_header(a_, &entry);
            if (r == ARCHIVE_EOF) return EndsWhole();
            if (r < ARCHIVE_WARN || !Decoded(0)) return false;
            const bool raw = Base(archive_format(a_)) == ARCHIVE_FORMAT_RAW;
            ArchiveMember member;
            if (raw) {
                member.kind = first && archive_filter_count(a_) <= 1 ? ArchiveMember::Plain
                                                                     : ArchiveMember::Compressed;
            } else {
                member.kind = ArchiveMember::Member;
                member.name = MemberName(a_, entry);
            }
            plain_ = member.kind == ArchiveMember::Plain;
            if (archive_entry_filetype(entry) != AE_IFREG) {
                if (!PassOver(entry)) return false;
                continue;
            }
            const odds::ByteSource data = [this](unsigned char* buf, std::size_t size) -> long {
                const la_ssize_t n = archive_read_data(a_, buf, size);
                if (n < 0) return -1;
                return Decoded(std::uint64_t(n)) ? long(n) : -1;
            };
            switch (take_(member, data)) {
                case Taken::Failed:
                    return false;
                case Taken::Stop:
                    return true;
                case Taken::Next:
                    break;
            }
            // A file that is only compressed holds nothing more to read.
            if (raw) return true;
            if (!PassOver(entry)) return false;
        }
    }

    // Counts bytes decoded; false once there are more than the ceiling. With a
    // filter over the whole archive, its headers and every member it passes
    // over are decoded too.
    bool Decoded(std::uint64_t n) {
        decoded_ += n;
        if (archive_filter_count(a_) > 1)
            decoded_ = std::max(decoded_, std::uint64_t(archive_filter_bytes(a_, 0)));
        if (decoded_ <= max_) return true;
        limitReached_ = true;
        return false;
    }

    // Whether the rest of the member is passed over without being decoded: the
    // format keeps the member's stored size and nothing decodes the archive as
    // a whole.
    bool SkipsWithoutDecoding(struct archive_entry* entry) const {
        if (archive_filter_count(a_) > 1) return false;
        switch (Base(archive_format(a_))) {
            case ARCHIVE_FORMAT_TAR:
            case ARCHIVE_FORMAT_CPIO:
            case ARCHIVE_FORMAT_AR:
            case ARCHIVE_FORMAT_ISO9660:
            case ARCHIVE_FORMAT_WARC:
            case ARCHIVE_FORMAT_LHA:
            case ARCHIVE_FORMAT_XAR:
                return true;
            case ARCHIVE_FORMAT_ZIP:
                // A member streamed with its sizes after its data is found
                // only by decoding it.
                return archive_entry_size_is_set(entry) != 0;
            default:
                return false;
        }
    }

    // Passes over what is left of the member: skipped where the format allows,
    // otherwise decoded and counted.
    bool PassOver(struct archive_entry* entry) {
        if (SkipsWithoutDecoding(entry)) return archive_read_data_skip(a_) == ARCHIVE_OK;
        for (;;) {
            const la_ssize_t n = archive_read_data(a_, scratch_, sizeof scratch_);
            if (n < 0) return false;
            if (n == 0) return true;
            if (!Decoded(std::uint64_t(n))) return false;
        }
    }

    // The library takes the end of the input after a whole member for the end
    // of a tar (and the like) even when part of a next header follows; what
    // follows the end it found must be padding.
    bool EndsWhole() {
        bool whole = true;
        if (archive_filter_count(a_) == 1 && ReadToTheEnd(archive_format(a_)))
            whole = source_.ZerosFrom(std::uint64_t(archive_filter_bytes(a_, 0)));
        else if (archive_filter_count(a_) == 1 && Base(archive_format(a_)) == ARCHIVE_FORMAT_ZIP)
            whole = source_.EndsInZipDirectory();
        cutShort_ = !whole;
        return whole;
    }

    std::string Why() const {
        if (limitReached_)
            return Arg(
                L10n::tr("stopped after decoding %1 of the archive, the most one archive may "
                         "decode; --max-decoded raises it"),
                {SizeText(max_)});
        const std::string damaged = L10n::tr("damaged or unreadable archive");
        if (cutShort_)
            return damaged + ": " +
                   L10n::tr("it ends inside a member, or other bytes follow its end");
        const char* error = archive_error_string(a_);
        std::string why = plain_ ? L10n::tr("read failed") : damaged;
        if (error) why += std::string(": ") + error;
        if (!in_.seekable && !plain_) {
            const std::string needs = NeedsSeeking(archive_format(a_));
            if (!needs.empty()) why += " (" + needs + ")";
        }
        return why;
    }

    const ArchiveInput& in_;
    Source source_;
    const std::uint64_t max_;
    const MemberTaker& take_;
    struct archive* a_ = nullptr;
    int format_ = 0;  // what the last probe found; 0 for no member
    std::uint64_t decoded_ = 0;
    bool limitReached_ = false;
    bool cutShort_ = false;
    bool plain_ = false;
    unsigned char scratch_[65536];
};

}  // namespace

ArchiveEnd ReadArchive(const ArchiveInput& in, std::uint64_t maxDecoded, const MemberTaker& take) {
    auto reader = std::make_unique<Reader>(in, maxDecoded, take);
    return reader->Run();
}

std::string SizeText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    const char* unit = nullptr;
    std::uint64_t n = bytes;
    for (const char* u : kUnits) {
        if (n == 0 || n % 1024 != 0) break;
        n /= 1024;
        unit = u;
    }
    if (unit) return std::to_string(n) + " " + unit;
    return Arg(bytes == 1 ? L10n::tr("%1 byte") : L10n::tr("%1 bytes"), {std::to_string(bytes)});
}

}  // namespace qodds

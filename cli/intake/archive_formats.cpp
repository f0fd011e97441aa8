#include "cli/intake/archive_formats.h"

#include <archive.h>
#include <archive_entry.h>

#include <string_view>
#include <vector>

#include "cli/l10n/l10n.h"

namespace qodds::unpack {
namespace {

// libarchive's decompression filters, each with the signature that starts its
// data. The library decodes most of them itself, but runs an outside program
// found through PATH for those it was built without (lrzip, lzop and grzip on
// most systems): a file's bytes must never start a program, so only the
// filters it decodes in this process are enabled.
using namespace std::string_view_literals;
const Filter kFilters[] = {
    {"bzip2", ARCHIVE_FILTER_BZIP2, archive_read_support_filter_bzip2, "BZh"sv},
    {"compress", ARCHIVE_FILTER_COMPRESS, archive_read_support_filter_compress, "\x1f\x9d"sv},
    {"grzip", ARCHIVE_FILTER_GRZIP, archive_read_support_filter_grzip, "GRZipII\0\x02\x04:)"sv},
    {"gzip", ARCHIVE_FILTER_GZIP, archive_read_support_filter_gzip, "\x1f\x8b"sv},
    {"lrzip", ARCHIVE_FILTER_LRZIP, archive_read_support_filter_lrzip, "LRZI"sv},
    {"lz4", ARCHIVE_FILTER_LZ4, archive_read_support_filter_lz4, "\x04\x22\x4d\x18"sv},
    {"lzip", ARCHIVE_FILTER_LZIP, archive_read_support_filter_lzip, "LZIP"sv},
    {"lzma", ARCHIVE_FILTER_LZMA, archive_read_support_filter_lzma, "\x5d\0\0"sv},
    {"lzop", ARCHIVE_FILTER_LZOP, archive_read_support_filter_lzop, "\x89LZO\0\r\n\x1a\n"sv},
    {"rpm", ARCHIVE_FILTER_RPM, archive_read_support_filter_rpm, "\xed\xab\xee\xdb"sv},
    {"uuencode", ARCHIVE_FILTER_UU, archive_read_support_filter_uu, "begin "sv},
    {"xz", ARCHIVE_FILTER_XZ, archive_read_support_filter_xz,
     "\xfd"
     "7zXZ\0"sv},
    {"zstd", ARCHIVE_FILTER_ZSTD, archive_read_support_filter_zstd, "\x28\xb5\x2f\xfd"sv},
};
constexpr std::size_t kFilterCount = sizeof kFilters / sizeof kFilters[0];

// The library says ARCHIVE_OK when it decodes the filter itself and
// ARCHIVE_WARN when it would run a program; asked once, of an archive object
// of its own.
const std::vector<bool>& FiltersInProcess() {
    static const std::vector<bool> inProcess = [] {
        std::vector<bool> v;
        for (const Filter& f : kFilters) {
            struct archive* probe = archive_read_new();
            v.push_back(f.enable(probe) == ARCHIVE_OK);
            archive_read_free(probe);
        }
        return v;
    }();
    return inProcess;
}

}  // namespace

// The filter left out whose data the FILE starts with, if any.
const Filter* RefusedFilter(std::string_view head) {
    for (std::size_t k = 0; k < kFilterCount; ++k)
        if (!FiltersInProcess()[k] &&
            head.substr(0, kFilters[k].signature.size()) == kFilters[k].signature)
            return &kFilters[k];
    return nullptr;
}

int Base(int format) { return format & ARCHIVE_FORMAT_BASE_MASK; }

// Formats read from the front to an end marker or to the end of the input.
// Where their reader stopped, only padding may follow: ar's reader takes a
// header cut short for the end of the archive.
bool ReadToTheEnd(int format) {
    switch (Base(format)) {
        case ARCHIVE_FORMAT_TAR:
        case ARCHIVE_FORMAT_CPIO:
        case ARCHIVE_FORMAT_AR:
        case ARCHIVE_FORMAT_LHA:
        case ARCHIVE_FORMAT_WARC:
            return true;
        default:
            return false;
    }
}

// Formats the library reads by seeking, which standard input cannot do: why
// one of them may have failed there.
std::string NeedsSeeking(int format) {
    switch (Base(format)) {
        case ARCHIVE_FORMAT_7ZIP:
            return L10n::tr(
                "a 7z archive is read by seeking, which standard input cannot do; name the file "
                "instead");
        case ARCHIVE_FORMAT_XAR:
            return L10n::tr(
                "a xar archive may need seeking, which standard input cannot do; name the file "
                "instead");
        case ARCHIVE_FORMAT_ZIP:
            return L10n::tr(
                "a zip archive may need seeking, which standard input cannot do; name the file "
                "instead");
        default:
            return {};
    }
}

void EnableFiltersInProcess(struct archive* a) {
    for (std::size_t k = 0; k < kFilterCount; ++k)
        if (FiltersInProcess()[k]) kFilters[k].enable(a);
}

const Filter* FilterOfCode(int code) {
    for (const Filter& f : kFilters)
        if (f.code == code) return &f;
    return nullptr;
}

void EnableArchiveFormats(struct archive* a) {
    // Every archive format but mtree, whose reader takes lines of plain text
    // for an archive; raw passes a file that is only compressed.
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
}

namespace {

// LHa names are read as Latin-1, which converts every byte, so that a name
// that is no Shift_JIS cannot fail the archive; the name's bytes are the
// characters' codes. For headers of level 0 the library turns each '\' into
// '/'; a Shift_JIS lead byte cannot be followed by a '/', so there the '/'
// was a trail byte 0x5C.
std::string LhaName(struct archive_entry* entry) {
    const wchar_t* w = archive_entry_pathname_w(entry);
    if (!w) return {};
    std::string bytes;
    for (; *w; ++w) {
        if (*w > 0xFF) {  // the archive named its own code page
            const char* utf8 = archive_entry_pathname_utf8(entry);
            return utf8 ? utf8 : std::string();
        }
        bytes.push_back(char(*w));
    }
    for (std::size_t k = 0; k + 1 < bytes.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (!lead) continue;
        if (bytes[k + 1] == '/') bytes[k + 1] = '\\';
        ++k;
    }
    return bytes;
}

}  // namespace

// A name the archive marks as Unicode comes as UTF-8; any other as its bytes,
// which archives made on Japanese systems hold in Shift_JIS.
std::string MemberName(struct archive* a, struct archive_entry* entry) {
    if (Base(archive_format(a)) == ARCHIVE_FORMAT_LHA) return LhaName(entry);
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
    const char* bytes = archive_entry_pathname(entry);
    return bytes ? bytes : std::string();
}

}  // namespace qodds::unpack

/*
 * Writes archives into a string and unpacks compressed bytes from one, both through libarchive and
 * without touching the disk. MakeArchive carries one success flag through set-up, members and
 * close, so the first failure skips the remaining work but still releases the writer. Unpack reads
 * its input as a raw stream, which removes compression and leaves any archive format inside as it
 * is.
 */
#include "tests/cli/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

namespace testsupport {
namespace {

// Write callback: data is the string given to archive_write_open, and the returned count tells
// libarchive that the whole block was taken.
la_ssize_t Append(struct archive*, void* data, const void* buf, size_t size) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buf), size);
    return la_ssize_t(size);
}

}  // namespace

std::string MakeArchive(const std::string& format, const std::string& filter,
                        const std::vector<Member>& members, const std::string& options) {
    std::string out;
    struct archive* a = archive_write_new();
    bool ok =
        archive_write_set_format_by_name(a, format.c_str()) == ARCHIVE_OK &&
        (filter == "none" || archive_write_add_filter_by_name(a, filter.c_str()) == ARCHIVE_OK) &&
        (options.empty() || archive_write_set_options(a, options.c_str()) == ARCHIVE_OK);
    // Whole blocks of the default 10240 bytes would pad every small archive
    // alike; one byte a block keeps each format's own end.
    if (ok && format != "iso9660") archive_write_set_bytes_per_block(a, 0);
    ok = ok && archive_write_open(a, &out, nullptr, Append, nullptr) == ARCHIVE_OK;
    for (const Member& m : members) {
        if (!ok) break;
        struct archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size must be known before the header is written, because formats such as ustar store
        // it there.
        archive_entry_set_size(e, la_int64_t(m.bytes.size()));
        // A fixed time keeps the clock out of the archive's bytes.
        archive_entry_set_mtime(e, 1794000000, 0);
        // A warning still leaves a usable header, so only worse results stop the loop. The data
        // must then be taken in full.
        ok = archive_write_header(a, e) >= ARCHIVE_WARN &&
             archive_write_data(a, m.bytes.data(), m.bytes.size()) == la_ssize_t(m.bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the end of the archive into out, so it stands first in the condition and runs
    // even after a failure.
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok ? out : std::string();
}

std::string Unpack(const std::string& bytes) {
    struct archive* a = archive_read_new();
    for (auto enable : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                        archive_read_support_filter_xz, archive_read_support_filter_lzma,
                        archive_read_support_filter_lzip, archive_read_support_filter_zstd,
                        archive_read_support_filter_lz4, archive_read_support_filter_compress,
                        archive_read_support_filter_uu})
        enable(a);
    archive_read_support_format_raw(a);
    std::string out;
    struct archive_entry* e = nullptr;
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK &&
        archive_read_next_header(a, &e) == ARCHIVE_OK) {
        char buf[65536];
        // Zero ends the data and a negative count reports an error; both stop the loop, so what
        // was decoded before the damage is kept.
        for (la_ssize_t n; (n = archive_read_data(a, buf, sizeof buf)) > 0;)
            out.append(buf, std::size_t(n));
    }
    archive_read_free(a);
    return out;
}

}  // namespace testsupport

// The floor of the history rows: what any program that gives a race's
// history must do and no more. Each FILE is read in large pieces and its
// records grouped by a hash of their race key (an open table of the keys,
// each record's place appended to its race's list; the records themselves
// are not kept); then the bytes of BYTES are written out, read in pieces
// of 78 KB: the very bytes the tool writes, so both sides write the same.
//
// quillora-history-floor BYTES FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "odds/record.h"

namespace {

struct Race {
    std::uint64_t key = 0;  // the key's 22 bytes, hashed; 0 for a free place
    std::vector<std::uint32_t> records;
};

// Course to day of the month, bytes 0 to 19, less the odds kind.
std::uint64_t KeyHash(const unsigned char* rec) {
    std::uint64_t a, b;
    std::uint32_t c;
    std::memcpy(&a, rec, 8);
    std::memcpy(&b, rec + 8, 8);
    std::memcpy(&c, rec + 16, 4);
    std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ b;
    h = (h * 0xC2B2AE3D27D4EB4Full) ^ c;
    h ^= h >> 31;
    return h | 1;
}

bool WriteAll(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(1, p, n);
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<Race> table(1 << 10);
    std::size_t races = 0;
    static unsigned char buf[64 * odds::kRecordSize];
    std::uint32_t count = 0;
    for (int a = 2; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::size_t have = 0;
        for (ssize_t n; (n = ::read(fd, buf + have, sizeof buf - have)) > 0;) {
            have += std::size_t(n);
            std::size_t pos = 0;
            for (; have - pos >= odds::kRecordSize; pos += odds::kRecordSize) {
                const unsigned char* rec = buf + pos;
                if (2 * (races + 1) > table.size()) {
                    std::vector<Race> larger(2 * table.size());
                    for (Race& r : table)
                        if (r.key) {
                            std::size_t at = r.key & (larger.size() - 1);
                            while (larger[at].key) at = (at + 1) & (larger.size() - 1);
                            larger[at] = std::move(r);
                        }
                    table.swap(larger);
                }
                const std::uint64_t key = KeyHash(rec);
                std::size_t at = key & (table.size() - 1);
                while (table[at].key && table[at].key != key) at = (at + 1) & (table.size() - 1);
                if (!table[at].key) {
                    table[at].key = key;
                    ++races;
                }
                table[at].records.push_back(count++);
            }
            std::memmove(buf, buf + pos, have - pos);
            have -= pos;
        }
        ::close(fd);
    }
    // The bytes come through one room of a piece, as a writer's buffer
    // would hold them.
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    bool written = true;
    for (ssize_t n; written && (n = ::read(fd, buf, sizeof buf)) > 0;)
        written = WriteAll(reinterpret_cast<const char*>(buf), std::size_t(n));
    ::close(fd);
    return written && races > 0 ? 0 : 1;
}

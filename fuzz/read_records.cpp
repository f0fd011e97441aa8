// The record loop on a byte source made from the input: byte 0 gives the
// records already in the store, byte 1 whether the source fails at its end
// instead of ending, byte 2 the largest piece it hands out at a time; the
// rest are its bytes. Every read must land inside the slot being filled,
// no other slot may change, and the count and the reason for stopping must
// be what a model of record acceptance says.
#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "odds/intake.h"

namespace {

constexpr std::size_t kRec = odds::kRecordSize;
constexpr int kSlots = int(odds::kStoreSlots);

struct Model {
    int count;
    odds::RecordsEnd end;
};

Model Expect(const std::string& bytes, int start, bool failAtEnd) {
    int r = start;
    for (std::size_t pos = 0; r < kSlots; pos += kRec) {
        const std::size_t rest = bytes.size() - pos;
        if (rest == 0)
            return {r, failAtEnd ? odds::RecordsEnd::ReadFailed : odds::RecordsEnd::Clean};
        if (rest < kRec)
            return {r, failAtEnd ? odds::RecordsEnd::ReadFailed : odds::RecordsEnd::ShortRecord};
        if (bytes[pos + kRec - 2] != '\r' || bytes[pos + kRec - 1] != '\n')
            return {r, odds::RecordsEnd::NoTerminator};
        ++r;
    }
    return {r, odds::RecordsEnd::StoreFull};
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const int start = data[0] % (kSlots + 1);
    const bool failAtEnd = data[1] & 1;
    const std::size_t piece = 1 + std::size_t(data[2]) * 8;
    const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);

    static odds::RaceRecord store[odds::kStoreSlots];
    static odds::RaceRecord before[odds::kStoreSlots];
    for (int k = 0; k < kSlots; ++k) std::memset(store[k].bytes, 0x40 + k, kRec);
    std::memcpy(before, store, sizeof store);

    std::size_t pos = 0;
    int calls = 0;
    const odds::ByteSource source = [&](unsigned char* buf, std::size_t want) -> long {
        ++calls;
        const auto* first = store[0].bytes;
        const std::size_t at = std::size_t(buf - first);
        FUZZ_CHECK(buf >= first && at < sizeof store && want > 0 && at % kRec + want <= kRec &&
                       int(at / kRec) >= start,
                   "a read of %zu bytes at %zu of the store", want, at);
        if (pos == bytes.size()) return failAtEnd ? -1 : 0;
        const std::size_t n = std::min({want, piece, bytes.size() - pos});
        std::memcpy(buf, bytes.data() + pos, n);
        pos += n;
        return long(n);
    };
    const odds::RecordsRead got = odds::ReadRecords(source, start, store);
    const Model want = Expect(bytes, start, failAtEnd);

    FUZZ_CHECK(got.count == want.count && got.end == want.end, "count %d end %d, want %d end %d",
               got.count, int(got.end), want.count, int(want.end));
    if (start == kSlots) FUZZ_CHECK(calls == 0, "a full store read %d times", calls);
    for (int k = 0; k < kSlots; ++k) {
        if (k >= start && k < got.count) {
            FUZZ_CHECK(std::memcmp(store[k].bytes, bytes.data() + std::size_t(k - start) * kRec,
                                   kRec) == 0,
                       "slot %d is not record %d of the source", k, k - start);
        } else if (k != got.count) {
            FUZZ_CHECK(std::memcmp(store[k].bytes, before[k].bytes, kRec) == 0, "slot %d changed",
                       k);
        }
    }
}

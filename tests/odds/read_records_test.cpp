// The record loop on a byte source of its own: what it keeps and why it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "odds/intake.h"
#include "tests/support/record_builder.h"

namespace {

using testsupport::RecordBuilder;

// The id goes into the four bytes at offset 2, which the test reads back to tell which record
// landed in which slot.
std::string Rec(int id) { return RecordBuilder().num(2, 4, id).bytes(); }

// Serves the bytes in pieces of at most `piece`, then fails or ends.
struct Source {
    std::string bytes;
    std::size_t piece;
    bool failAtEnd = false;
    std::size_t pos = 0;

    // Follows the convention of read(): a positive count, 0 at the end, -1 on failure. Failure or
    // end is reported only after all bytes are served. A piece of 0 would look like an early end.
    long operator()(unsigned char* buf, std::size_t size) {
        if (pos == bytes.size()) return failAtEnd ? -1 : 0;
        const std::size_t n = std::min({size, piece, bytes.size() - pos});
        std::memcpy(buf, bytes.data() + pos, n);
        pos += n;
        return long(n);
    }
};

struct StopCase {
    const char* name;
    std::string bytes;
    std::size_t piece;
    bool failAtEnd;
    int startAt;
    // Filled slots after the call, counting those before startAt: starting at 30 and keeping 3
    // gives 33.
    int count;
    odds::RecordsEnd end;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Ids run upward from 100, and the slot check in the test relies on that.
std::string Many(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Rec(100 + i);
    return s;
}

const StopCase kCases[] = {
    {"EmptyEndsClean", "", 4096, false, 0, 0, odds::RecordsEnd::Clean},
    {"TwoWholeRecords", Many(2), 4096, false, 0, 2, odds::RecordsEnd::Clean},
    {"PiecesOfSevenBytesMakeWholeRecords", Many(3), 7, false, 0, 3, odds::RecordsEnd::Clean},
    {"ShortTail", Many(2) + "0123", 4096, false, 0, 2, odds::RecordsEnd::ShortRecord},
    {"LfCrStopsTheSource", Many(1) + RecordBuilder().terminator('\n', '\r').bytes() + Many(1), 4096,
     false, 0, 1, odds::RecordsEnd::NoTerminator},
    // Either byte of the terminator alone is not enough.
    {"CrThenAnotherByteStopsTheSource",
     Many(1) + RecordBuilder().terminator('\r', '0').bytes() + Many(1), 4096, false, 0, 1,
     odds::RecordsEnd::NoTerminator},
    {"AnotherByteThenLfStopsTheSource",
     Many(1) + RecordBuilder().terminator(' ', '\n').bytes() + Many(1), 4096, false, 0, 1,
     odds::RecordsEnd::NoTerminator},
    {"FailureAfterARecord", Many(1), 4096, true, 0, 1, odds::RecordsEnd::ReadFailed},
    {"FailureInsideARecord", Many(1).substr(0, 600), 4096, true, 0, 0,
     odds::RecordsEnd::ReadFailed},
    {"StartsAfterEarlierRecords", Many(3), 4096, false, 30, 33, odds::RecordsEnd::Clean},
    {"FillsTheStore", Many(10), 4096, false, 30, 36, odds::RecordsEnd::StoreFull},
    {"TheLastSlotTakesARecord", Many(2), 4096, false, 35, 36, odds::RecordsEnd::StoreFull},
    {"AFullStoreReadsNothing", Many(1), 4096, false, 36, 36, odds::RecordsEnd::StoreFull},
};

class ReadRecords : public ::testing::TestWithParam<StopCase> {};

TEST_P(ReadRecords, KeepsWholeRecordsAndSaysWhyItStopped) {
    const StopCase& c = GetParam();
    // Shared by the cases and not cleared, so slots outside startAt to r.count may hold records of
    // an earlier case.
    static odds::RaceRecord store[odds::kStoreSlots];
    Source source{c.bytes, c.piece, c.failAtEnd};
    // std::ref makes the loop advance this very source; with a copy, the pos checked below would
    // stay 0.
    const odds::RecordsRead r = odds::ReadRecords(std::ref(source), c.startAt, store);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.end, c.end);
    // The first record kept belongs in slot startAt, so for a start at 30 slot 30 holds id 100 and
    // slot 32 holds id 102.
    for (int k = c.startAt; k < r.count; ++k)
        EXPECT_EQ(odds::ReadNumField(store[k].at(2), 4), 100 + (k - c.startAt)) << "slot " << k;
    // Not a byte past what the store can take.
    if (c.end == odds::RecordsEnd::StoreFull) {
        // FillsTheStore starts at 30 and ends at 36, so exactly six of its ten records may have
        // been consumed. For AFullStoreReadsNothing the product is 0, so the source must not have
        // been advanced at all.
        EXPECT_EQ(source.pos, std::size_t(r.count - c.startAt) * odds::kRecordSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ReadRecords, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

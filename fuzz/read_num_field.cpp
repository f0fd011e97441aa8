// ReadNumField on fields of every width and content. The first byte gives the
// width, the rest the field, held in a buffer of exactly that width so that a
// read beyond the field is seen.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/oracle.h"
#include "odds/record.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const int width = 1 + data[0] % 127;
    if (size - 1 < std::size_t(width)) return;
    const std::vector<unsigned char> field(data + 1, data + 1 + width);
    const int got = odds::ReadNumField(field.data(), width);
    const int want = oracle::NumField(field.data(), width);
    FUZZ_CHECK(got == want, "width %d: got %d, want %d", width, got, want);
}

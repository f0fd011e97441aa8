/*
 * Checks how odds::ReadNumField turns a fixed-width run of bytes into an int. Each table case goes
 * through one parameterised test that reads the same field three ways: on its own, with more
 * digits behind it, and ending exactly where readable memory ends. The expected values fix the
 * rules: leading whitespace is skipped, one sign may follow, digits are taken up to the first
 * other byte or the width, and a field without a usable number gives 0. A separate test reads
 * neighbouring fields out of one packed record.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "odds/record.h"

namespace {

struct NumCase {
    const char* name;
    std::string bytes;  // exactly the field, width = size
    int expected;
};

std::ostream& operator<<(std::ostream& os, const NumCase& c) { return os << c.name; }

// A field placed so that its last byte is the last readable byte of a page:
// any read past the field faults.
class GuardedField {
public:
    // Maps two pages and closes the second to all access. If either call fails, base_ is null, so
    // ok() must be asked before place() is used.
    GuardedField() {
        page_ = std::size_t(::sysconf(_SC_PAGESIZE));
        void* p =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<unsigned char*>(p);
        if (::mprotect(base_ + page_, page_, PROT_NONE) != 0) {
            ::munmap(base_, 2 * page_);
            // Without this the destructor would unmap the same range a second time.
            base_ = nullptr;
        }
    }
    ~GuardedField() {
        if (base_) ::munmap(base_, 2 * page_);
    }
    // A copy would hold the same base_, and both destructors would unmap it.
    GuardedField(const GuardedField&) = delete;
    GuardedField& operator=(const GuardedField&) = delete;

    bool ok() const { return base_ != nullptr; }
    const unsigned char* place(const std::string& bytes) {
        // With 4096-byte pages a 2-byte field lands at offsets 4094 and 4095, and offset 4096
        // faults. The field must not be longer than a page.
        unsigned char* at = base_ + page_ - bytes.size();
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    std::size_t page_ = 0;
    unsigned char* base_ = nullptr;
};

class ReadNumFieldTest : public ::testing::TestWithParam<NumCase> {};

TEST_P(ReadNumFieldTest, ConvertsTheFieldAlone) {
    const NumCase& c = GetParam();
    const int width = int(c.bytes.size());

    EXPECT_EQ(odds::ReadNumField(c.bytes.data(), width), c.expected) << "field on its own";

    // Digits right after the field, as the next field of a record would hold.
    const std::string followed = c.bytes + "98765432";
    // For "07" the buffer is 0798765432, so a reader that ignored the width would return 798765432
    // instead of 7.
    EXPECT_EQ(odds::ReadNumField(followed.data(), width), c.expected) << "field followed by digits";

    GuardedField guarded;
    ASSERT_TRUE(guarded.ok());
    EXPECT_EQ(odds::ReadNumField(guarded.place(c.bytes), width), c.expected)
        << "field at the end of readable memory";
}

// Takes the length from the list, so a zero byte can stand inside a field; a plain literal would
// end there when converted to std::string.
std::string Bytes(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

const NumCase kCases[] = {
    {"ZeroSeven", "07", 7},
    {"BlankSeven", " 7", 7},
    {"SevenBlank", "7 ", 7},
    {"TwoBlanks", "  ", 0},
    {"MinusThree", "-3", -3},
    {"PlusThree", "+3", 3},
    {"MinusBlank", "- ", 0},
    {"DigitBlankDigits", "1 23", 1},
    {"LetterFirst", "A1", 0},
    {"TabFive", "\t5", 5},
    {"DateOfEightDigits", "19980531", 19980531},
    {"BlankMinusDigitsOddsField", " -123", -123},
    {"SixByteOddsField", "000123", 123},
    {"BlanksThenDigitsOddsField", "  123", 123},
    {"SingleByteField", "9", 9},
    {"LineFeedFirst", "\n4", 4},
    {"VerticalTabFirst", "\v4", 4},
    {"FormFeedFirst", "\f4", 4},
    {"CarriageReturnFirst", "\r4", 4},
    {"AllWhitespaceKinds", " \t\n\v\f\r42", 42},
    {"BackspaceIsNotWhitespace", "\b4", 0},
    {"ShiftOutIsNotWhitespace", Bytes({0x0E, '4'}), 0},
    {"UnitSeparatorIsNotWhitespace", Bytes({0x1F, '4'}), 0},
    {"ZeroByteEndsField", Bytes({'1', 0x00, '2'}), 1},
    {"TwoSigns", "+-5", 0},
    {"DoubleMinus", "--5", 0},
    {"BlankAfterSign", "- 5", 0},
    {"SignAfterDigit", "5-1", 5},
    {"HighByteBefore", Bytes({0x81, '5'}), 0},
    {"NoBreakSpaceByteBefore", Bytes({0xA0, '5'}), 0},
    {"NextLineByteBefore", Bytes({0x85, '5'}), 0},
    {"ByteFFBefore", Bytes({0xFF, '5'}), 0},
    {"HighByteAfter", Bytes({'5', 0x82}), 5},
    {"FullWidthDigitEight", Bytes({0x82, 0x57}), 0},
    {"HalfWidthKatakanaBetween", Bytes({'1', 0xB1, '2'}), 1},
    {"HighByteBetweenSignAndDigit", Bytes({'-', 0xB0, '7'}), 0},
    {"WidestField", std::string(119, ' ') + "12345678", 12345678},
};

INSTANTIATE_TEST_SUITE_P(Fields, ReadNumFieldTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadNumField, ReadsOnlyTheGivenWidthOfARecord) {
    // Neighbouring fields of a record run together with no separator.
    const std::string record = "0401021998053112345";
    EXPECT_EQ(odds::ReadNumField(record.data() + 0, 2), 4);
    EXPECT_EQ(odds::ReadNumField(record.data() + 2, 2), 1);
    EXPECT_EQ(odds::ReadNumField(record.data() + 4, 2), 2);
    EXPECT_EQ(odds::ReadNumField(record.data() + 6, 4), 1998);
    // Same start as the line before: only the width decides between 1998 and 19980531.
    EXPECT_EQ(odds::ReadNumField(record.data() + 6, 8), 19980531);
    EXPECT_EQ(odds::ReadNumField(record.data() + 14, 5), 12345);
}

}  // namespace

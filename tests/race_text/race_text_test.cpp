// Race list labels and the five summary texts, built from record bytes.
#include "odds/race_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/record_builder.h"
#include "tests/support/sjis.h"

namespace {

using testsupport::RecordBuilder;
using testsupport::sjis;

// One label test: 20 raw bytes in, one text out. The two literals of each case join into course
// (2), unread bytes (4), meeting, day and race (2 each), year (4), month and day of month (2
// each).
struct LabelCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* name;
    // Raw bytes of the seven label fields, offsets 0..19 of the record.
    const char* fields;
    // Written in UTF-8 like this source; sjis() turns it into the encoding of the label before the
    // two are compared.
    const char* expectedUtf8;
};

// Bytes 2..5 are never read; they hold rubbish here on purpose.
const LabelCase kLabelCases[] = {
    {"KyotoDocumented",
     "00XXXX0308011998"
     "0531",
     "京都 3回8日  1ﾚｰｽ (1998/ 5/31)"},
    {"TokyoTwoDigitMeeting",
     "04####1202111998"
     "1105",
     "東京 12回2日 11ﾚｰｽ (1998/11/ 5)"},
    {"Hanshin",
     "01    0101121999"
     "0101",
     "阪神 1回1日 12ﾚｰｽ (1999/ 1/ 1)"},
    {"BlankFieldsReadAsZero",
     "              "
     "      ",
     "京都 0回0日  0ﾚｰｽ (   0/ 0/ 0)"},
    {"BlankPaddedFields",
     " 9     3 8 11998"
     " 5 7",
     "函館 3回8日  1ﾚｰｽ (1998/ 5/ 7)"},
    {"CourseTenShowsItsDigits",
     "10    0101011998"
     "0531",
     "10 1回1日  1ﾚｰｽ (1998/ 5/31)"},
    {"CourseNinetyNine",
     "99    0101011998"
     "0531",
     "99 1回1日  1ﾚｰｽ (1998/ 5/31)"},
    {"NegativeCourse",
     "-3    0101011998"
     "0531",
     "-3 1回1日  1ﾚｰｽ (1998/ 5/31)"},
    {"NegativeFields",
     "00    -1-2-3-998"
     "-1-2",
     "京都 -1回-2日 -3ﾚｰｽ (-998/-1/-2)"},
    {"TrailingRubbishIgnored",
     "4x    3A8B1C1998"
     "5 3?",
     "東京 3回8日  1ﾚｰｽ (1998/ 5/ 3)"},
};

// GoogleTest finds this by argument lookup and prints the case's name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class RaceLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RaceLabelTest, FormatsTheSevenFields) {
    const LabelCase& c = GetParam();
    RecordBuilder b;
    // Overwrites only the first 20 bytes of the builder's record. A number ends at the first byte
    // that is no digit, so "4x" reads as 4 and gives 東京, while a blank field reads as 0 and gives
    // 京都.
    b.raw(0, c.fields);
    EXPECT_EQ(RaceLabel(b.record()).str(), sjis(c.expectedUtf8));
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceLabelTest, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the label cases above, these codes cover each course from 00 to 09.
struct CourseCase {
    const char* name;
    const char* code;  // the record's first two bytes
    const char* course;
};

// The other courses by their codes, in a label otherwise the same.
const CourseCase kCourseCases[] = {
    {"Chukyo", "02", "中京"},    {"Kokura", "03", "小倉"},  {"Nakayama", "05", "中山"},
    {"Fukushima", "06", "福島"}, {"Niigata", "07", "新潟"}, {"Sapporo", "08", "札幌"},
    {"Hakodate", "09", "函館"},
};

void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.name; }

class CourseNameTest : public ::testing::TestWithParam<CourseCase> {};

TEST_P(CourseNameTest, BeginsTheLabel) {
    const CourseCase& c = GetParam();
    RecordBuilder b;
    // Two bytes of code, four unread ones and 14 digits make up the same 20 bytes as in the label
    // cases. The std::string is needed because two char pointers cannot be added.
    b.raw(0, std::string(c.code) + "    01010119990101");
    EXPECT_EQ(RaceLabel(b.record()).str(),
              sjis(std::string(c.course) + " 1回1日  1ﾚｰｽ (1999/ 1/ 1)"));
}

INSTANTIATE_TEST_SUITE_P(Cases, CourseNameTest, ::testing::ValuesIn(kCourseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A patch to the default record and all five texts expected after it, so a case also shows that
// the texts it does not aim at stay as they were.
struct SummaryCase {
    const char* name;
    // Offset 20 holds the kind flag with four bytes of time behind it, 25 the entered count, 27
    // the scratched count and 1217 the eight bytes of the creation date.
    std::size_t offset;
    const char* bytes;
    const char* kind;
    const char* time;
    const char* entries;
    const char* scratched;
    const char* created;
};

// Each case starts from a record with kind '1', time 0930, 18 entered, 0
// scratched, created 19980530, and changes only the bytes given.
const SummaryCase kSummaryCases[] = {
    {"ForecastTimeUnknown", 20, "01405", "予想ｵｯｽﾞ", "不明", "18頭", " 0頭", "1998/ 5/30"},
    {"AdvanceShortHour", 20, "10930", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "1998/ 5/30"},
    {"BlankFlagIsAdvance", 20, " 1405", "前売りｵｯｽﾞ", "14:05", "18頭", " 0頭", "1998/ 5/30"},
    {"OtherFlagIsAdvance", 20, "A1405", "前売りｵｯｽﾞ", "14:05", "18頭", " 0頭", "1998/ 5/30"},
    {"BlankTime", 20, "1    ", "前売りｵｯｽﾞ", " 0:00", "18頭", " 0頭", "1998/ 5/30"},
    {"NegativeMinutesKeepSign", 20, "1 -30", "前売りｵｯｽﾞ", " 0:-30", "18頭", " 0頭", "1998/ 5/30"},
    {"NegativeTimeTruncatesTowardZero", 20, "1-130", "前売りｵｯｽﾞ", "-1:-30", "18頭", " 0頭",
     "1998/ 5/30"},
    {"TimeOutOfRangeShownAsIs", 20, "12599", "前売りｵｯｽﾞ", "25:99", "18頭", " 0頭", "1998/ 5/30"},
    {"EntriesPaddedToTwo", 25, "08", "前売りｵｯｽﾞ", " 9:30", " 8頭", " 0頭", "1998/ 5/30"},
    {"ScratchedSixteen", 27, "16", "前売りｵｯｽﾞ", " 9:30", "18頭", "16頭", "1998/ 5/30"},
    {"NegativeCounts", 25, "-1-9", "前売りｵｯｽﾞ", " 9:30", "-1頭", "-9頭", "1998/ 5/30"},
    {"BlankCounts", 25, "    ", "前売りｵｯｽﾞ", " 9:30", " 0頭", " 0頭", "1998/ 5/30"},
    {"CreatedMay", 1217, "19980531", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "1998/ 5/31"},
    {"CreatedNovember", 1217, "19981105", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "1998/11/ 5"},
    {"CreatedBlank", 1217, "        ", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "   0/ 0/ 0"},
    {"CreatedMonthThirteen", 1217, "19981345", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "1998/13/45"},
    {"CreatedNegative", 1217, "-1998053", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "-199/-80/-53"},
    {"CreatedShort", 1217, "  530   ", "前売りｵｯｽﾞ", " 9:30", "18頭", " 0頭", "   0/ 5/30"},
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, GivesTheFiveTexts) {
    const SummaryCase& c = GetParam();
    RecordBuilder b;
    // The time is one number split by 100: -130 gives hour -1 and minute -30. The date is likewise
    // one number of eight places, not three fields: "-1998053" splits into -199, -80 and -53, and
    // "  530   " into 0, 5 and 30. With flag '0' the time is shown as unknown whatever its digits.
    b.raw(c.offset, c.bytes);
    const RaceSummary s = SummarizeRace(b.record());
    EXPECT_EQ(s.oddsKind.str(), sjis(c.kind));
    EXPECT_EQ(s.oddsTime.str(), sjis(c.time));
    EXPECT_EQ(s.entries.str(), sjis(c.entries));
    EXPECT_EQ(s.scratched.str(), sjis(c.scratched));
    EXPECT_EQ(s.created.str(), sjis(c.created));
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryTest, ::testing::ValuesIn(kSummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A store given by its labels, and the order in which the list must show it.
struct OrderCase {
    const char* name;
    // The label fields of each record of the store, in store order.
    std::vector<const char*> stores;
    // A permutation of the store's indices: {1, 0} means that the list's first entry is the
    // store's second record.
    std::vector<int> order;  // store indices, first entry first
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// Only 16 bytes, up to the year; month and day of month stay as the builder sets them. The two
// labels thus differ in the course name alone, and in Shift_JIS 京 (8B 9E) sorts before 東 (93 8C).
constexpr const char* kTokyo = "04    0101011998";
constexpr const char* kKyoto = "00    0101011998";

// In the case of equal labels both 京都 records, 1 and 3, come before both 東京 records, 0 and 2, each
// pair in store order. An unstable sort could swap them.
const OrderCase kOrderCases[] = {
    {"Empty", {}, {}},
    {"KyotoBeforeTokyoWhateverTheStoreOrder", {kTokyo, kKyoto}, {1, 0}},
    {"EqualLabelsKeepStoreOrder", {kTokyo, kKyoto, kTokyo, kKyoto}, {1, 3, 0, 2}},
    // Byte order: "12回" before "3回", and a code without a name, shown by its
    // digits, before every course name.
    {"ByTheBytesOfTheLabel",
     {"00    0301011998", "00    1201011998", "10    0101011998"},
     {2, 1, 0}},
};

class RaceListOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RaceListOrderTest, IsTheSortedOrderOfTheLabels) {
    const OrderCase& c = GetParam();
    std::vector<odds::RaceRecord> store;
    // Each record gets a fresh builder, so nothing from one record's fields carries over into the
    // next.
    for (const char* fields : c.stores) store.push_back(RecordBuilder{}.raw(0, fields).record());
    // For the empty store the count is 0 and the pointer may be null; the result must then be an
    // empty order.
    EXPECT_EQ(RaceListOrder(store.data(), int(store.size())), c.order);
}

INSTANTIATE_TEST_SUITE_P(Stores, RaceListOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

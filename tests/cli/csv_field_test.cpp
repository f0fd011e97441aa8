// The quoting of one CSV field: whatever a label or a text holds, a reader
// must get the field back whole.
#include <gtest/gtest.h>

#include <string>

#include "cli/print/csv.h"

namespace {

struct FieldCase {
    const char* name;
    std::string field;
    std::string written;
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

const FieldCase kFields[] = {
    {"PlainAsItIs", "12.3", "12.3"},
    {"EmptyAsItIs", "", ""},
    {"BlankInsideAsItIs", "東京 1回1日 11R", "東京 1回1日 11R"},
    {"Comma", "a,b", "\"a,b\""},
    {"QuoteDoubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"QuoteAlone", "\"", "\"\"\"\""},
    {"CarriageReturn", "a\rb", "\"a\rb\""},
    {"LineFeed", "a\nb", "\"a\nb\""},
    {"LeadingBlank", " 49.9", "\" 49.9\""},
    {"TrailingBlank", "--- ", "\"--- \""},
    {"OnlyABlank", " ", "\" \""},
};

class CsvField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvField, IsQuotedWhereAReaderWouldOtherwiseLoseIt) {
    EXPECT_EQ(qodds::CsvField(GetParam().field), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvField, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

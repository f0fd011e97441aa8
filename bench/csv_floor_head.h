// The race's own columns of the CSV floor, made once a record into a room
// of their own before its cells, and the words they hold.
#pragma once

#include <string>

#include "odds/course_table.h"

namespace csvfloor {

struct Words {
    std::string course[odds::kCourseCount];
    std::string kai, nichi, race;  // 回, 日 and the blank after it, ﾚｰｽ and " ("
    std::string forecast, advance;
};

// The course names converted to UTF-8 once, with iconv, and the words of a
// race's label and its odds kind.
Words MakeWords();

// A field that needs no quotes in CSV (or escapes in JSON), as the
// generator's texts and the files' names here are; the comparison of the
// outputs catches any other.
inline std::string Quoted(const std::string& s, bool json) { return json ? "\"" + s + "\"" : s; }

// The race's own columns, each followed by a comma, or its keys up to the
// first table's.
std::string Head(const unsigned char* r, long long index, const std::string& file, long long at,
                 const Words& w, bool json);

}  // namespace csvfloor

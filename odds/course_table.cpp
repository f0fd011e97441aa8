/*
 * Defines the racecourse names; the included extern declaration gives the const array external
 * linkage.
 */
#include "odds/course_table.h"

namespace odds {

const char* const CourseTable[kCourseCount] = {
    "京都", "阪神", "中京", "小倉", "東京", "中山", "福島", "新潟", "札幌", "函館",
};

}  // namespace odds

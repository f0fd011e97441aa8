#pragma once

namespace odds {

inline constexpr int kCourseCount = 10;

// Racecourse names by course code 0 to 9, CP932 text of two full-width
// characters each.
extern const char* const CourseTable[kCourseCount];

}  // namespace odds

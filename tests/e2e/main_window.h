// What the tests that drive the real program know of its windows: their
// titles and the template's points they click.
#pragma once

namespace e2e {

inline const char* const kMainTitle = "Nurvo Quillora";
inline const char* const kAboutTitle = "ﾊﾞｰｼﾞｮﾝ情報 Quillora";

// Button and list centres in the window template, in dialog units.
constexpr double kBracketX = 336, kHorseX = 371, kKindY = 27.5;
constexpr double kCloseX = 440, kCloseY = 27.5;
constexpr double kListX = 110, kListY = 10;
// A place of the window where no control is: right of the hint line.
constexpr double kBareX = 420, kBareY = 250;

}  // namespace e2e

// The colours of the odds grid.
#pragma once

#include "winplat/base/wintypes.h"

namespace odds {

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
// Also the heading colour; as the colour of a value it covers 50.0 up to but not including 100.0,
// where maroon takes over.
inline constexpr COLORREF kGreen = RGB(0, 128, 0);
inline constexpr COLORREF kMaroon = RGB(128, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kLightGrey = RGB(224, 224, 224);

}  // namespace odds

// game_colours.h -- the colours the game draws in, as the tests look for them:
// red, green and blue as the game makes them, and the RGB565 values of its frames.
#pragma once

#include <cstdint>

#include "core.h"
#include "rgb.h"

constexpr Rgb kWhiteRgb{255, 255, 255};      // the texts of the menus, the run and the ranking view
constexpr Rgb kHighlightRgb{151, 154, 224};  // circle and text of the chosen menu entry
constexpr Rgb kHeadingRgb{255, 255, 125};    // heading of the time selection

inline const uint16_t kWhite = kit::Rgb565(kWhiteRgb.r, kWhiteRgb.g, kWhiteRgb.b);
inline const uint16_t kHighlight = kit::Rgb565(kHighlightRgb.r, kHighlightRgb.g, kHighlightRgb.b);
inline const uint16_t kHeading = kit::Rgb565(kHeadingRgb.r, kHeadingRgb.g, kHeadingRgb.b);

// text_match.h -- checks that a frame shows a given text, rendered for reference by the kit's own font engine.
#pragma once

#include <cstdint>
#include <string>

#include "scripted.h"

// The CP932 bytes of a UTF-8 text (a test failure when it has no CP932 form).
std::string Sjis(const char* utf8);

// Whether the pixels show the CP932 text with its top-left corner at (x, y)
// in the default font at that pixel size and colour: every pixel the glyphs
// cover fully has the colour (within a level or two), the line box is not
// filled with the colour, and the text has at least one fully covered pixel.
bool PixelsShowText(const uint16_t* px, int pitch, int x, int y, const char* sjis, int size,
                    uint16_t color);
bool FrameShowsText(const script::Frame& frame, int x, int y, const char* sjis, int size,
                    uint16_t color);

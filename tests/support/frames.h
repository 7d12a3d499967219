// frames.h -- reading what the player sees from a presented frame.
#pragma once

#include <cstdint>
#include <string>

#include "scripted.h"

uint16_t Px(int r, int g, int b);  // the RGB565 value of a colour

// The number drawn with the game's digit graphics (24x24, left to right)
// with its top-left corner at (x, y); -1 when no digit is there.
int ReadDigits(const script::Frame& frame, int x, int y);

// Boxes are x1 <= x < x2, y1 <= y < y2, clipped to the screen.
bool RegionIs(const script::Frame& frame, int x1, int y1, int x2, int y2, uint16_t colour);
// Pixels of the colour in the box, of a frame or of any 640x480 picture.
int CountColour(const script::Frame& frame, int x1, int y1, int x2, int y2, uint16_t colour);
int CountColour(const uint16_t* px, int x1, int y1, int x2, int y2, uint16_t colour);

// Writes the frame as a PNG, for looking at a failing test; false on error.
bool SavePng(const script::Frame& frame, const std::string& path);

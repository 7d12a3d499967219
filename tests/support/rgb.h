// rgb.h -- a colour as 8-bit red, green and blue, as the tests write and look for it.
#pragma once

struct Rgb {
    int r, g, b;
};

// numbers_test.cpp -- integer and fixed-point number strings.
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core.h"

namespace {

// Runs the integer and fixed-point formatters over tables of values and compares the resulting
// strings exactly. Each call writes into a stack array and is told its size through sizeof, so the
// tests pin both the digits and the bound on the output. The loops carry on after a mismatch,
// which is why each failure message repeats the input of its row.
struct IntCase {
    int value, radix;
    const char* text;
};

TEST(FormatInteger, Cases) {
    const IntCase cases[] = {
        {0, 10, "0"},           {7, 10, "7"},         {-42, 10, "-42"},
        {1000000, 10, "1000000"}, {INT_MAX, 10, "2147483647"}, {INT_MIN, 10, "-2147483648"},
        {255, 16, "ff"},        {-255, 16, "-ff"},    {5, 2, "101"},
        {35, 36, "z"},          {INT_MIN, 2, "-10000000000000000000000000000000"},
    };
    for (const IntCase& c : cases) {
        // The longest row is INT_MIN in radix 2: a sign, 32 digits and the NUL make 34 bytes, so
        // nothing is cut here.
        char out[64];
        kit::FormatInteger(c.value, c.radix, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value << " in radix " << c.radix;
    }
}

struct RealCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FormatReal, RoundsHalfAwayFromZero) {
    // The exact binary value of the double decides the rounding, not the literal: 1.125 is an
    // exact half and gives 1.13, while 1.005 is stored just below its half and gives 1.00. 200.0f
    // / 30 is divided as float and only then widened.
    const RealCase cases[] = {
        {7.8125, 3, "7.813"},     // exact half, up
        {-7.8125, 3, "-7.813"},   // exact half, away from zero
        {double(200.0f / 30), 3, "6.667"},
        {0.1, 3, "0.100"},        // 0.1000000000000000055...
        {0.0, 3, "0.000"},
        {-0.0005, 3, "-0.001"},   // -0.000500000000000000010...
        {0.0005, 3, "0.001"},
        {0.0004999, 3, "0.000"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.49, 0, "0"},
        {9.9995, 3, "9.999"},     // 9.99949999999999938...: below the half
        {9.99951, 3, "10.000"},   // carry over the point
        {999.9996, 3, "1000.000"},
        {1.005, 2, "1.00"},       // 1.00499999999999989...
        {1.125, 2, "1.13"},
        {0.3, 20, "0.29999999999999998890"},
        {123.0, 1, "123.0"},
        {1e-300, 3, "0.000"},
    };
    for (const RealCase& c : cases) {
        char out[128];
        kit::FormatReal(c.value, c.decimals, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value << " with " << c.decimals << " decimals";
    }
}

TEST(FormatReal, ExtremesNanAndInfinity) {
    char out[512];
    kit::FormatReal(double(FLT_MAX), 3, out, sizeof out);
    EXPECT_STREQ(out, "340282346638528859811704183484516925440.000");
    kit::FormatReal(-double(FLT_MAX), 3, out, sizeof out);
    EXPECT_EQ(std::string(out).size(), 44u);  // sign, 39 digits, point, 3 decimals
    kit::FormatReal(DBL_MAX, 0, out, sizeof out);
    // DBL_MAX is about 1.8e308, hence 309 digits; with 0 decimals no point follows them.
    EXPECT_EQ(std::string(out).size(), 309u);
    kit::FormatReal(NAN, 3, out, sizeof out);
    EXPECT_STREQ(out, "nan");
    kit::FormatReal(INFINITY, 3, out, sizeof out);
    EXPECT_STREQ(out, "inf");
    kit::FormatReal(-INFINITY, 3, out, sizeof out);
    EXPECT_STREQ(out, "-inf");
}

TEST(FormatReal, TruncatesToTheBuffer) {
    // Room for five characters and the NUL, so the cut falls right before the point.
    char out[6];
    kit::FormatReal(12345.678, 3, out, sizeof out);
    EXPECT_STREQ(out, "12345");
    // Starts as 'x' so that the check below proves the NUL was really written; a size of 1 leaves
    // room for nothing else.
    char tiny[1] = {'x'};
    kit::FormatInteger(12345, 10, tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');
}

}  // namespace

// sjis.cpp -- Shift-JIS (CP932) text: the lead-byte rule, CP932 to Unicode
// for drawing, and UTF-8 to CP932 for typed text.
#include <cstring>

#include <iconv.h>

#include "core.h"

namespace kit {
namespace {

// CP932 to Unicode: single bytes, and lead 0x80..0xFF x trail 0x40..0xFF; 0 = invalid.
uint32_t g_single[256];
uint32_t g_double[128][192];

// One CP932 sequence through iconv; 0 when it is not valid.
uint32_t ConvertOne(iconv_t cd, const char* in, size_t len) {
    char src[2];
    memcpy(src, in, len);
    uint8_t dst[8];
    char* ip = src;
    char* op = reinterpret_cast<char*>(dst);
    size_t il = len, ol = sizeof dst;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 4) return 0;
    return dst[0] | dst[1] << 8 | dst[2] << 16 | uint32_t(dst[3]) << 24;
}

}  // namespace

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool BuildCp932Table() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == iconv_t(-1)) return false;
    for (int b = 1; b < 256; ++b) {
        char c = char(b);
        g_single[b] = IsLeadByte(b) ? 0 : ConvertOne(cd, &c, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char pair[2] = {char(lead), char(trail)};
            g_double[lead - 0x80][trail - 0x40] = ConvertOne(cd, pair, 2);
        }
    }
    iconv_close(cd);
    return true;
}

uint32_t NextCp932Char(const unsigned char*& p) {
    unsigned b = *p++;
    if (!IsLeadByte(b)) return g_single[b] ? g_single[b] : kNotCp932;
    unsigned t = *p;
    if (t < 0x40 || t > 0xFC) return kNotCp932;  // includes the NUL: never step over it
    uint32_t cp = g_double[b - 0x80][t - 0x40];
    if (!cp) return kNotCp932;
    ++p;
    return cp;
}

bool Utf8ToCp932(const char* utf8, char* out, size_t n, size_t* outLen) {
    static iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1) || n == 0) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(utf8);
    size_t il = strlen(utf8);
    char* op = out;
    size_t ol = n - 1;
    bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    *op = 0;
    if (outLen) *outLen = size_t(op - out);
    return ok;
}

}  // namespace kit

// image_files.h -- writes test pictures as PNG, JPEG and BMP files (libpng,
// libjpeg, hand-made BMP headers, SDL_SaveBMP), for the image loader's tests.
#pragma once

#include <SDL.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core.h"
#include "rgb.h"

// An 8-bit RGB picture.
struct Picture {
    // Pixels lie row by row from the top, w to a row without padding; at() does no range check.
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * height, Rgb{0, 0, 0}) {}
    Rgb& at(int x, int y) { return px[size_t(y) * w + x]; }
    Rgb at(int x, int y) const { return px[size_t(y) * w + x]; }
    uint16_t rgb565(int x, int y) const { return kit::Rgb565(at(x, y).r, at(x, y).g, at(x, y).b); }
};

// A picture whose every pixel has its own colour, none of them black.
inline Picture Gradient(int w, int h) {
    // Red and green never fall below 8 and blue never below 16, so no pixel is black. The
    // remainder is taken before the addition: x = 13 gives 260 % 248 = 12, so red 20.
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = Rgb{8 + x * 20 % 248, 8 + y * 24 % 248, 200 - (x + y) * 8 % 192};
    return p;
}

inline Picture Solid(int w, int h, Rgb c) {
    Picture p(w, h);
    for (Rgb& v : p.px) v = c;
    return p;
}

// Interlaced holds the same RGB bytes as Rgb and differs just in the order in which libpng stores
// them.
enum class PngKind { Rgb, Rgba, Palette, Gray16, Interlaced };

// PNG of the picture; Gray16 stores the red channel as 16-bit grey,
// Rgba adds an alpha that varies (and must be ignored).
inline bool WritePng(const std::string& path, const Picture& pic, PngKind kind = PngKind::Rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a failure by jumping back here, so this must
    // stand before the first call that writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    int type = kind == PngKind::Rgba ? PNG_COLOR_TYPE_RGBA
             : kind == PngKind::Palette ? PNG_COLOR_TYPE_PALETTE
             : kind == PngKind::Gray16 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, pic.w, pic.h, kind == PngKind::Gray16 ? 16 : 8, type,
                 kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<uint8_t> data;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            Rgb c = pic.at(x, y);
            if (kind == PngKind::Palette) {
                // Each pixel gets a palette entry of its own, so its index is its running number
                // and the picture may have at most 256 pixels; 12 x 10 needs 120.
                data.push_back(uint8_t(palette.size()));
                palette.push_back(png_color{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
            } else if (kind == PngKind::Gray16) {
                // PNG stores 16-bit samples with the high byte first.
                data.push_back(uint8_t(c.r));
                data.push_back(uint8_t(255 - c.r));  // low byte: dropped by the loader
            } else {
                data.insert(data.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
                if (kind == PngKind::Rgba) data.push_back(uint8_t((x * 37 + y * 11) & 0xFF));
            }
        }
    // The palette has to be set before png_write_info, which writes it out.
    if (kind == PngKind::Palette) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    // Works for any kind: a row of 12 pixels is 36 bytes as RGB, 48 as RGBA, 24 as Gray16 and 12
    // as Palette. The height must not be 0.
    size_t stride = data.size() / pic.h;
    std::vector<png_bytep> rows;
    // Pointers are taken once data is complete, since a growing vector moves its bytes.
    for (int y = 0; y < pic.h; ++y) rows.push_back(data.data() + y * stride);
    // Writes all the passes by itself when the picture is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last bytes, so a full disk may show up here first.
    return std::fclose(f) == 0;
}

// JPEG of the picture at the given quality; gray keeps only the red channel.
inline bool WriteJpeg(const std::string& path, const Picture& pic, bool gray = false, int quality = 95) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // Set before jpeg_create_compress, which already reports through it. The standard handler ends
    // the process on a libjpeg error, so false means that the file could not be opened or closed.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = pic.w;
    c.image_height = pic.h;
    c.input_components = gray ? 1 : 3;
    c.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // Chooses its defaults from in_color_space, so the input format must be set before it and the
    // quality after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int y = 0; y < pic.h; ++y) {
        row.clear();
        for (int x = 0; x < pic.w; ++x) {
            Rgb v = pic.at(x, y);
            if (gray) row.push_back(uint8_t(v.r));
            else row.insert(row.end(), {uint8_t(v.r), uint8_t(v.g), uint8_t(v.b)});
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// Lowest byte first: 0x0102 in 2 bytes gives 02 01. At most 4 bytes; a negative number passed in
// comes out in two's complement.
inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// An uncompressed BMP by hand: 16 bits (RGB565 bit fields), 24 or 32 bits,
// bottom-up or top-down.
inline std::string BmpBytes(const Picture& pic, int bits, bool topDown) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes, so 16.
    int stride = (pic.w * bits / 8 + 3) & ~3;
    bool fields = bits == 16;
    // File header, info header and, for bit fields, three 4-byte masks: the pixels start at 54 or
    // 66.
    uint32_t offset = 14 + 40 + (fields ? 12 : 0);
    std::string s = "BM";
    PutLe(s, offset + stride * pic.h, 4);
    PutLe(s, 0, 4);
    PutLe(s, offset, 4);
    PutLe(s, 40, 4);
    PutLe(s, pic.w, 4);
    // A negative height is how a BMP says that its top row comes first.
    PutLe(s, uint32_t(topDown ? -pic.h : pic.h), 4);
    PutLe(s, 1, 2);
    PutLe(s, bits, 2);
    PutLe(s, fields ? 3 : 0, 4);
    PutLe(s, stride * pic.h, 4);
    // Two resolutions, then two colour counts left at 0.
    for (int i = 0; i < 4; ++i) PutLe(s, i < 2 ? 2835 : 0, 4);
    if (fields) { PutLe(s, 0xF800, 4); PutLe(s, 0x07E0, 4); PutLe(s, 0x001F, 4); }
    for (int row = 0; row < pic.h; ++row) {
        int y = topDown ? row : pic.h - 1 - row;
        size_t start = s.size();
        for (int x = 0; x < pic.w; ++x) {
            Rgb c = pic.at(x, y);
            if (bits == 16) PutLe(s, kit::Rgb565(c.r, c.g, c.b), 2);
            else { s.push_back(char(c.b)); s.push_back(char(c.g)); s.push_back(char(c.r)); }
            if (bits == 32) s.push_back(0);
        }
        while (s.size() - start < size_t(stride)) s.push_back(0);
    }
    return s;
}

// An 8-bit palette BMP written by SDL (needs at most 256 colours).
inline bool WritePaletteBmp(const std::string& path, const Picture& pic) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pic.w, pic.h, 8, SDL_PIXELFORMAT_INDEX8);
    if (!s) return false;
    std::vector<SDL_Color> colours;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            // The index is the palette's size before this pixel's colour is added, so each pixel
            // has its own entry. SDL may pad rows, hence pitch and not the width.
            static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = uint8_t(colours.size());
            Rgb c = pic.at(x, y);
            colours.push_back(SDL_Color{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        }
    SDL_SetPaletteColors(s->format->palette, colours.data(), 0, int(colours.size()));
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// The PNG's IHDR chunk given other dimensions, with its CRC made right.
inline std::string PngWithSize(std::string png, uint32_t w, uint32_t h) {
    // The width starts at byte 16, after the signature (8), chunk length (4) and type (4). Both
    // numbers are stored high byte first: 20000 becomes 00 00 4E 20.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    // The checksum covers the type and the 13 data bytes, 17 from byte 12, and is stored right
    // after them at 29. Left stale, it could get the file refused for damage instead of its size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

// The JPEG with other dimensions in its frame header.
inline std::string JpegWithSize(std::string jpg, int w, int h) {
    // Starts after the two-byte start marker and looks for a frame header, FF C0 to FF CF; C4 is
    // left out because it marks Huffman tables. Height and then width follow the marker, length
    // and precision, at offsets 5 and 7. Without a match the data comes back unchanged.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (uint8_t(jpg[i]) == 0xFF && (uint8_t(jpg[i + 1]) & 0xF0) == 0xC0 && uint8_t(jpg[i + 1]) != 0xC4) {
            jpg[i + 5] = char(h >> 8); jpg[i + 6] = char(h);
            jpg[i + 7] = char(w >> 8); jpg[i + 8] = char(w);
            break;
        }
    return jpg;
}

// The BMP with other dimensions in its header.
inline std::string BmpWithSize(std::string bmp, int32_t w, int32_t h) {
    // Width at 18 and height at 22, low byte first. The pixel data and the size fields keep their
    // old values.
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = char((w >> (8 * i)) & 0xFF);
        bmp[22 + i] = char((h >> (8 * i)) & 0xFF);
    }
    return bmp;
}

// PNG stores its numbers high byte first, the reverse of PutLe.
inline void PutBe32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

inline void PngChunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum below also covers the type; an empty
    // IEND thus has length 0 but still a checksum over its name.
    PutBe32(png, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutBe32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A valid black RGB PNG of w x h pixels whose rows compress to almost
// nothing: a small file that asks for a great deal of memory.
inline std::string PngBomb(uint32_t w, uint32_t h) {
    std::string ihdr;
    PutBe32(ihdr, w);
    PutBe32(ihdr, h);
    // 8 bits a channel, RGB, no interlacing. The explicit length is needed because the text
    // contains zero bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    // One filter byte and three bytes a pixel, all zero. The same row is fed h times, so the
    // uncompressed picture is never held in memory.
    std::vector<uint8_t> row(size_t(w) * 3 + 1, 0), out(1 << 16);
    std::string idat;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One round more than there are rows: the last one, y == h, brings no input and tells deflate
    // to finish the stream.
    for (uint32_t y = 0; y <= h; ++y) {
        z.next_in = row.data();
        z.avail_in = y < h ? uInt(row.size()) : 0;
        // A completely filled output buffer may mean that more is waiting, so deflate is called
        // again until it leaves space.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
            idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", idat);
    PngChunk(png, "IEND", "");
    return png;
}

// image_decode.cpp -- decodes PNG, JPEG and BMP data, recognised by its first
// bytes, into RGB565. Every failure returns a reason; nothing here aborts.
#include "core.h"

#include <SDL.h>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {
namespace {

// The game's own pictures are at most 660 x 500. These limits are checked
// on the declared size, before any pixel memory is taken, and keep the peak
// of a decode (file, decoder buffers, pixels) some 60 MiB at most.
constexpr int kMaxSide = 4096;
constexpr int64_t kMaxPixels = int64_t(4) << 20;
constexpr off_t kMaxFileBytes = off_t(32) << 20;
constexpr long kMaxJpegMemory = 64L << 20;

bool SizeOk(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

// RGB565 of a colour; a dark colour that is not pure black keeps a non-zero
// value, so that 0 marks exactly the pixels that were black (0, 0, 0).
inline uint16_t Pack(int r, int g, int b) {
    uint16_t v = Rgb565(r, g, b);
    return (v == 0 && (r | g | b)) ? 1 : v;
}

void PackRow(const uint8_t* rgb, uint16_t* d, int w) {
    for (int x = 0; x < w; ++x) d[x] = Pack(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
}

bool AllocSurface(Surface* out, int w, int h) {
    out->px = static_cast<uint16_t*>(std::malloc(size_t(w) * h * 2));
    out->w = w;
    out->h = h;
    out->pitch = w;
    return out->px != nullptr;
}

// ---- PNG ----

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* row = nullptr;
    Surface* out = nullptr;
};

void PngRead(png_structp png, png_bytep dst, png_size_t n) {
    PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "truncated PNG data");
    std::memcpy(dst, src->data + src->pos, n);
    src->pos += n;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Sets the transforms that turn any PNG into 8-bit RGB, alpha dropped.
// Returns the number of passes to read.
int PngToRgb8(png_structp png, png_infop info) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

// The decoding steps that may longjmp back; kept free of C++ objects.
const char* PngDecodeSteps(PngJob* job, PngSource* src) {
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png))) return "corrupt PNG data";
    png_set_read_fn(png, src, PngRead);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!SizeOk(w, h)) return "image dimensions out of range";
    int passes = PngToRgb8(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 3) return "unsupported PNG layout";
    // An interlaced image is read in passes over the whole picture.
    size_t rows = passes > 1 ? h : 1;
    job->row = static_cast<uint8_t*>(std::malloc(size_t(w) * 3 * rows));
    if (!job->row || !AllocSurface(job->out, int(w), int(h))) return "out of memory";
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y) {
            uint8_t* row = job->row + (rows > 1 ? size_t(y) * w * 3 : 0);
            png_read_row(png, row, nullptr);
            if (pass == passes - 1) PackRow(row, job->out->px + size_t(y) * w, int(w));
        }
    }
    return nullptr;
}

const char* DecodePng(const uint8_t* data, size_t size, Surface* out) {
    PngJob job;
    job.out = out;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return "out of memory";
    }
    PngSource src{data, size, 0};
    const char* why = PngDecodeSteps(&job, &src);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    std::free(job.row);
    return why;
}

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void JpegExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void JpegMessage(j_common_ptr, int) {}

struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegError err;
    uint8_t* row = nullptr;
    Surface* out = nullptr;
};

const char* JpegDecodeSteps(JpegJob* job, const uint8_t* data, size_t size) {
    jpeg_decompress_struct* c = &job->cinfo;
    if (setjmp(job->err.jump)) return "corrupt JPEG data";
    jpeg_mem_src(c, data, (unsigned long)size);
    jpeg_read_header(c, TRUE);
    if (!SizeOk(c->image_width, c->image_height)) return "image dimensions out of range";
    c->out_color_space = JCS_RGB;
    c->mem->max_memory_to_use = kMaxJpegMemory;
    jpeg_start_decompress(c);
    int w = int(c->output_width), h = int(c->output_height);
    if (c->output_components != 3 || !SizeOk(w, h)) return "unsupported JPEG layout";
    job->row = static_cast<uint8_t*>(std::malloc(size_t(w) * 3));
    if (!job->row || !AllocSurface(job->out, w, h)) return "out of memory";
    while (c->output_scanline < c->output_height) {
        int y = int(c->output_scanline);
        JSAMPROW rows[1] = {job->row};
        if (jpeg_read_scanlines(c, rows, 1) != 1) return "truncated JPEG data";
        PackRow(job->row, job->out->px + size_t(y) * w, w);
    }
    jpeg_finish_decompress(c);
    return nullptr;
}

const char* DecodeJpeg(const uint8_t* data, size_t size, Surface* out) {
    JpegJob* job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
    if (!job) return "out of memory";
    job->out = out;
    job->cinfo.err = jpeg_std_error(&job->err.mgr);
    job->err.mgr.error_exit = JpegExit;
    job->err.mgr.emit_message = JpegMessage;
    jpeg_create_decompress(&job->cinfo);
    const char* why = JpegDecodeSteps(job, data, size);
    jpeg_destroy_decompress(&job->cinfo);
    std::free(job->row);
    std::free(job);
    return why;
}

// ---- BMP (SDL's loader) ----

int32_t ReadLe32(const uint8_t* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
int ReadLe16(const uint8_t* p) { return p[0] | p[1] << 8; }

// Reads the width and height from the header so that absurd sizes are
// refused before SDL allocates for them.
const char* BmpSizeCheck(const uint8_t* data, size_t size) {
    if (size < 26) return "truncated BMP header";
    int32_t headerSize = ReadLe32(data + 14);
    int64_t w, h;
    if (headerSize == 12) {
        w = ReadLe16(data + 18);
        h = ReadLe16(data + 20);
    } else {
        w = ReadLe32(data + 18);
        h = ReadLe32(data + 22);
    }
    if (h < 0) h = -h;
    return SizeOk(w, h) ? nullptr : "image dimensions out of range";
}

void CopyXrgb(const SDL_Surface* s, Surface* out) {
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch);
        uint16_t* d = out->px + size_t(y) * out->w;
        for (int x = 0; x < s->w; ++x) d[x] = Pack((src[x] >> 16) & 0xFF, (src[x] >> 8) & 0xFF, src[x] & 0xFF);
    }
}

const char* DecodeBmp(const uint8_t* data, size_t size, Surface* out) {
    if (const char* why = BmpSizeCheck(data, size)) return why;
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    SDL_Surface* raw = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!raw) return "corrupt BMP data";
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(raw);
    if (!rgb) return "unsupported BMP layout";
    const char* why = nullptr;
    if (!SizeOk(rgb->w, rgb->h)) why = "image dimensions out of range";
    else if (!AllocSurface(out, rgb->w, rgb->h)) why = "out of memory";
    else CopyXrgb(rgb, out);
    SDL_FreeSurface(rgb);
    return why;
}

const char* NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return "not a regular file (a folder)";
    if (S_ISFIFO(mode)) return "not a regular file (a named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    return "not a regular file";
}

// The reason an open or read failed, with the system's words for it.
const char* SystemReason(const char* what) {
    static char reason[160];
    std::snprintf(reason, sizeof reason, "%s: %s", what, std::strerror(errno));
    return reason;
}

bool ReadAll(int fd, uint8_t* buf, size_t n) {
    for (size_t got = 0; got < n;) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// The whole content of a regular file; nullptr with *why set when it cannot.
// Opened without blocking, so a named pipe or a device is refused at once.
uint8_t* ReadFile(const char* path, size_t* size, const char** why) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) { *why = SystemReason("cannot open the file"); return nullptr; }
    uint8_t* buf = nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) *why = SystemReason("cannot read the file");
    else if (!S_ISREG(st.st_mode)) *why = NotRegularReason(st.st_mode);
    else if (st.st_size > kMaxFileBytes) *why = "file too large";
    else if (!(buf = static_cast<uint8_t*>(std::malloc(size_t(st.st_size) + 1)))) *why = "out of memory";
    else if (!ReadAll(fd, buf, size_t(st.st_size))) { *why = SystemReason("cannot read the file"); std::free(buf); buf = nullptr; }
    close(fd);
    *size = buf ? size_t(st.st_size) : 0;
    return buf;
}

}  // namespace

// Decodes image data by its first bytes: PNG, JPEG or BMP.
bool DecodeImageMemory(const uint8_t* data, size_t size, Surface* out, const char** why) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    *out = Surface{};
    const char* cause = "not a BMP, JPEG or PNG image";
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) cause = DecodePng(data, size, out);
    else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) cause = DecodeJpeg(data, size, out);
    else if (size >= 2 && data[0] == 'B' && data[1] == 'M') cause = DecodeBmp(data, size, out);
    if (cause) {
        std::free(out->px);
        *out = Surface{};
        *why = cause;
        return false;
    }
    return true;
}

bool DecodeImageFile(const char* path, Surface* out, const char** why) {
    size_t size = 0;
    *out = Surface{};
    uint8_t* data = ReadFile(path, &size, why);
    if (!data) return false;
    bool ok = DecodeImageMemory(data, size, out, why);
    std::free(data);
    return ok;
}

}  // namespace kit

// Fuzzes the kit's image decoder: any bytes, saved under a name whose
// extension need not match the content, must load or fail cleanly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* kNames[] = {"img.png", "img.bmp", "img.jpg", "img"};
    static char dir[] = "/tmp/imgfuzz-XXXXXX";
    static bool made = mkdtemp(dir) != nullptr;
    if (!made || size == 0) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", dir, kNames[data[0] % 4]);
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    kit::Surface img;
    const char* why = nullptr;
    if (kit::DecodeImageFile(path, &img, &why)) {
        // Touch every pixel so a short buffer shows up under the sanitizer.
        unsigned sum = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) sum += img.px[y * img.pitch + x];
        if (img.w <= 0 || img.h <= 0 || sum == 0xFFFFFFFFu) std::abort();
        std::free(img.px);
    } else if (!why) {
        std::abort();  // a failure must say why
    }
    std::remove(path);
    return 0;
}

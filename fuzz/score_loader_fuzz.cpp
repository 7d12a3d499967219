// score_loader_fuzz.cpp -- LoadScores over damaged score folders.
// The input is cut into the 24 score files: its first 24 bytes give each
// file's length (254: the file is missing, 255: all the bytes that are left),
// the files' contents follow one after another. After the load every name
// slot must hold a NUL and every speed must be finite; a save and a second
// load must give the counts and names back unchanged.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game.h"

namespace {

const char* const kFormats[] = {"score/Score1-%d.dat", "score/name%d.dat", "score/Score2-%d.dat",
                                "score/Score3-%d.dat"};

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "score loader: %s\n", what);
    std::abort();
}

char g_folder[64];

// Removes the folder at exit, with all that a save may have left in score/.
void RemoveFolder() {
    if (DIR* dir = opendir("score")) {
        char path[320];
        while (dirent* entry = readdir(dir)) {
            std::snprintf(path, sizeof path, "score/%s", entry->d_name);
            unlink(path);
        }
        closedir(dir);
    }
    rmdir("score");
    if (chdir("/") == 0) rmdir(g_folder);
}

// A folder of our own with an empty "score" in it, made once.
void EnterFolder() {
    static bool entered = false;
    if (entered) return;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(g_folder, sizeof g_folder, "%s/score-fuzz-XXXXXX", base);
    Check(mkdtemp(g_folder) != nullptr && chdir(g_folder) == 0, "no temporary folder");
    Check(mkdir("score", 0777) == 0, "cannot make score/");
    std::atexit(RemoveFolder);
    entered = true;
}

void WriteFiles(const uint8_t* data, size_t size) {
    size_t header = size < 24 ? size : 24;
    size_t at = header;
    char path[64];
    for (int i = 0; i < 24; i++) {
        std::snprintf(path, sizeof path, kFormats[i / 6], i % 6 + 1);
        int code = i < (int)header ? data[i] : 254;
        if (code == 254) {
            unlink(path);
            continue;
        }
        size_t length = code == 255 ? size - at : (size_t)code;
        if (length > size - at) length = size - at;
        // Plain calls, no stream: the fuzzer's time goes to the loader.
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        Check(fd >= 0, "cannot write a score file");
        Check(write(fd, data + at, length) == (ssize_t)length, "cannot write a score file");
        close(fd);
        at += length;
    }
}

void CheckTables() {
    for (int t = 0; t < kTables; t++) {
        for (int i = 0; i < kEntries; i++) {
            Check(std::memchr(g_scoreName[t][i], 0, kNameSlot) != nullptr, "a name without NUL");
            Check(std::isfinite(g_scoreAverage[t][i]), "an average that is not finite");
            Check(std::isfinite(g_scoreTop[t][i]), "a top speed that is not finite");
        }
    }
}

int32_t g_countsBefore[kTables][kEntries];
char g_namesBefore[kTables][kEntries][kNameSlot];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterFolder();
    WriteFiles(data, size);
    std::memset(g_scoreCount, 0, sizeof g_scoreCount);
    std::memset(g_scoreAverage, 0, sizeof g_scoreAverage);
    std::memset(g_scoreTop, 0, sizeof g_scoreTop);
    std::memset(g_scoreName, 0xff, sizeof g_scoreName);  // no NUL anywhere before the load
    LoadScores();
    CheckTables();

    std::memcpy(g_countsBefore, g_scoreCount, sizeof g_countsBefore);
    std::memcpy(g_namesBefore, g_scoreName, sizeof g_namesBefore);
    SaveScores();
    LoadScores();
    CheckTables();
    Check(std::memcmp(g_countsBefore, g_scoreCount, sizeof g_countsBefore) == 0,
          "counts changed by a save and a load");
    Check(std::memcmp(g_namesBefore, g_scoreName, sizeof g_namesBefore) == 0,
          "names changed by a save and a load");
    return 0;
}

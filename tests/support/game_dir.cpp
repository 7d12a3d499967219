// game_dir.cpp -- throw-away game folders and file helpers for tests.
#include "game_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The pictures the game loads; a copy without them cannot run.
const char* const kPictures[] = {"Num.png", "title.bmp", "back.png", "HiScore.png"};

// A missing picture is only a non-fatal failure, so the loop goes on to report the others too, and
// the caller still makes its copy.
void CheckPictures(const fs::path& e) {
    for (const char* name : kPictures)
        if (!fs::exists(e / name))
            ADD_FAILURE() << "the game's picture " << (e / name).string()
                          << " is missing: draw the pictures in e/ first";
}

}  // namespace

std::string MakeEmptyDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's inside the string itself, so
    // pattern holds the real path afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/clickspeed-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a folder from " << pattern;
        return "";
    }
    fs::permissions(pattern, fs::perms(0755));  // another user may run a program in it
    return pattern;
}

std::string MakeGameDir(bool withScoreFolder) {
    fs::path source = fs::path(SOURCE_DIR) / "e";
    CheckPictures(source);
    std::string dir = MakeEmptyDir();
    // With an empty dir the copy below would go to a relative "e" in the current folder.
    if (dir.empty()) return dir;
    std::error_code ec;
    fs::copy(source, fs::path(dir) / "e", fs::copy_options::recursive, ec);
    if (ec) ADD_FAILURE() << "cannot copy " << source << " to " << dir << ": " << ec.message();
    if (withScoreFolder) fs::create_directory(fs::path(dir) / "score");
    return dir;
}

TempDir::~TempDir() {
    // Only the presence of KEEP_TEST_DIRS counts, so even an empty value keeps the folder.
    if (!std::getenv("KEEP_TEST_DIRS")) RemoveTree(path_);
    else std::fprintf(stderr, "kept test folder %s\n", path_.c_str());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void RemoveTree(const std::string& path) {
    // The error code form keeps remove_all from reporting file errors by throwing, which would end
    // the test program when ~TempDir calls this. The path is empty when MakeEmptyDir failed, and
    // then there is nothing to remove.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

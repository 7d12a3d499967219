// game_dir.h -- throw-away game folders for tests (the game's images and a
// score folder) and small file helpers.
#pragma once

#include <string>
#include <utility>

// A fresh folder under $TMPDIR (or /tmp) with a copy of the game's e/ and,
// when asked, an empty score/. Adds a test failure when e/ lacks a picture.
std::string MakeGameDir(bool withScoreFolder = true);

// An empty fresh folder under $TMPDIR (or /tmp), for tests that need no pictures.
std::string MakeEmptyDir();

// A folder removed with its contents when the object goes, unless the
// environment variable KEEP_TEST_DIRS is set (for looking at a failure).
class TempDir {
public:
    explicit TempDir(std::string path = MakeEmptyDir()) : path_(std::move(path)) {}
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// A game folder (see MakeGameDir) that removes itself.
class GameDir : public TempDir {
public:
    explicit GameDir(bool withScoreFolder = true) : TempDir(MakeGameDir(withScoreFolder)) {}
};

std::string ReadFile(const std::string& path);                     // all bytes; "" when missing
bool WriteFile(const std::string& path, const std::string& bytes);  // creates or replaces
bool FileExists(const std::string& path);
void RemoveTree(const std::string& path);                           // the folder and all inside

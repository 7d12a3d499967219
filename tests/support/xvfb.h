// xvfb.h -- real-window tests: a private Xvfb server, programs started on it
// with their output captured, screenshots and xdotool input.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace xtest {

// An Xvfb server on a free display, stopped when the object goes (and, should
// the test process die, by the system: it gets SIGTERM when its parent ends).
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool Start(int width = 640, int height = 480);  // false when no server came up
    void Stop();
    const std::string& Display() const { return display_; }  // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program started with DISPLAY set, in a working directory, its stdout and
// stderr going to a file that the test reads while it runs. Killed when the
// object goes, if it still runs.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // env: extra "NAME=value" settings for the program; a bare "NAME" unsets it.
    bool Start(const std::string& path, const std::vector<std::string>& args, const std::string& display,
               const std::string& workDir = ".", const std::vector<std::string>& env = {});
    bool WaitFor(const std::string& text, double seconds);  // until the output holds text; false on timeout or exit
    int Wait(double seconds);  // exit status; 128 + signal; -1 on timeout (then it is killed)
    bool Running();
    std::string Output() const;  // all it has printed so far
    long PeakKiB() const { return peakKiB_; }  // its peak resident memory, once it has ended

private:
    pid_t pid_ = -1;
    int status_ = -1;
    long peakKiB_ = 0;
    std::string outPath_;
};

// RGB pixels of a screenshot.
struct Image {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> rgb;
    // Whether the pixel is within tol of the colour on each channel.
    bool Near(int x, int y, int r, int g, int b, int tol = 8) const;
    std::string At(int x, int y) const;  // "(r,g,b)" for messages
};

bool Screenshot(const std::string& display, Image* out);        // the root window
int RunCommand(const std::vector<std::string>& argv, const std::string& display);  // exit status
int Xdotool(const std::string& display, const std::vector<std::string>& args);   // xdotool args...

}  // namespace xtest

// xvfb.cpp -- a private Xvfb, child programs with captured output,
// screenshots through ImageMagick's import, input through xdotool.
#include "xvfb.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xtest {
namespace {

bool PathExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// fork + exec with DISPLAY set and stdout/stderr to outPath ("" keeps
// them, "/dev/null" drops them); the child dies with its parent.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& outPath,
            const std::string& workDir = "", const std::vector<std::string>& env = {}) {
    // Taken before the fork, so the child can compare it with the parent it really has.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The death signal covers only a parent that ends after this call. If it ended earlier, the
    // child has a new parent by now, and the next check makes it leave.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // Runs after DISPLAY is set, so a bare "DISPLAY" entry can still remove it. putenv keeps the
    // pointer it gets, which is fine here because env outlives the exec.
    for (const std::string& e : env) {
        if (e.find('=') == std::string::npos) unsetenv(e.c_str());
        else putenv(const_cast<char*>(e.c_str()));
    }
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
    if (!outPath.empty()) {
        int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (fd >= 0) { dup2(fd, 1); dup2(fd, 2); close(fd); }
    }
    // The pointers borrow the strings of argv, and execvp needs the null at the end. It searches
    // PATH for a name without a slash, which is how "xdotool" and "import" are found.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers that the
    // fork copied from the test process.
    _exit(127);
}

// Waits up to seconds for pid; its exit status, 128 + signal, or -1 while it
// runs. Its peak resident memory goes to *peakKiB once it has ended.
int WaitPid(pid_t pid, double seconds, long* peakKiB = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        rusage usage{};
        // wait4 also hands back the resource usage of the child. With seconds at 0 the loop polls
        // just once, which is how Running() uses it.
        pid_t r = wait4(pid, &status, WNOHANG, &usage);
        if (r == pid && peakKiB) *peakKiB = usage.ru_maxrss;
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The wait itself failed, for instance because the child was reaped before; -2 keeps this
        // apart from -1, still running.
        if (r < 0) return -2;
        if (std::chrono::steady_clock::now() >= end) return -1;
        SleepMs(5);
    }
}

// Ends pid: SIGTERM, then SIGKILL if it lingers; reaps it.
void Kill(pid_t pid) {
    kill(pid, SIGTERM);
    if (WaitPid(pid, 3) == -1) {
        kill(pid, SIGKILL);
        WaitPid(pid, 3);
    }
}

// Reads the line Xvfb writes to its -displayfd once it serves; false when
// it ends first (the display was taken) or takes longer than 20 s.
bool ReadReady(int fd) {
    pollfd p{fd, POLLIN, 0};
    char buf[32];
    size_t got = 0;
    // The line may arrive in pieces, so they are gathered until a newline shows up or the buffer
    // is full.
    while (got < sizeof buf && poll(&p, 1, 20000) > 0) {
        ssize_t n = read(fd, buf + got, sizeof buf - got);
        if (n <= 0) return false;
        got += size_t(n);
        if (std::memchr(buf, '\n', got)) return true;
    }
    return false;
}

// Starts Xvfb on display n; its pid once it serves, else -1.
pid_t TryDisplay(int n, int width, int height) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so when
        // the pipe already sits on 3 the flag is cleared by hand.
        if (ready[1] == 3) fcntl(3, F_SETFD, 0);
        else dup2(ready[1], 3);  // dup2 clears close-on-exec
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // -noreset: the server does not restart when its last client leaves,
        // which would refuse a client that connects meanwhile.
        execlp("Xvfb", "Xvfb", (":" + std::to_string(n)).c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
               "-noreset", "-displayfd", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held its own write end, the pipe would never report end of file, and a
    // server that ended early would be noticed only by the timeout.
    close(ready[1]);
    bool ok = pid > 0 && ReadReady(ready[0]);
    close(ready[0]);
    if (!ok && pid > 0) Kill(pid);
    return ok ? pid : -1;
}

}  // namespace

bool Xvfb::Start(int width, int height) {
    Stop();
    // Test processes running side by side mostly begin at different numbers: pid 1234 gives 100 +
    // 34, so displays 134 to 233 are tried.
    int first = 100 + int(getpid() % 300);
    for (int i = 0; i < 100; ++i) {
        int n = first + i;
        std::string num = std::to_string(n);
        // This only saves useless starts. If another server takes the number after the check,
        // TryDisplay fails and the loop moves on.
        if (PathExists("/tmp/.X11-unix/X" + num) || PathExists("/tmp/.X" + num + "-lock")) continue;
        pid_t pid = TryDisplay(n, width, height);
        if (pid <= 0) continue;
        pid_ = pid;
        display_ = ":" + num;
        return true;
    }
    return false;
}

void Xvfb::Stop() {
    // The test keeps -1 away from kill(), where it would mean every process the user may signal.
    if (pid_ > 0) Kill(pid_);
    pid_ = -1;
    display_.clear();
}

Program::~Program() {
    // Running() also reaps a program that has ended, so Kill gets only a pid that still belongs to
    // it.
    if (Running()) Kill(pid_);
    if (!outPath_.empty()) std::remove(outPath_.c_str());
}

bool Program::Start(const std::string& path, const std::vector<std::string>& args, const std::string& display,
                    const std::string& workDir, const std::vector<std::string>& env) {
    // mkstemp reserves a unique name; the file is closed here and opened again by Spawn in the
    // child.
    char name[] = "/tmp/xtest-out-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    outPath_ = name;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = Spawn(argv, display, outPath_, workDir, env);
    status_ = -1;
    return pid_ > 0;
}

bool Program::Running() {
    // A status other than -1 means the program was already reaped. Waiting again would fail and
    // overwrite the real exit status.
    if (pid_ <= 0 || status_ != -1) return false;
    status_ = WaitPid(pid_, 0, &peakKiB_);
    return status_ == -1;
}

bool Program::WaitFor(const std::string& text, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (Output().find(text) != std::string::npos) return true;
        // The program may have printed the text and ended after the look above, so the complete
        // output is searched once more.
        if (!Running()) return Output().find(text) != std::string::npos;
        if (std::chrono::steady_clock::now() >= end) return false;
        SleepMs(10);
    }
}

int Program::Wait(double seconds) {
    if (pid_ <= 0) return -2;
    if (status_ == -1) status_ = WaitPid(pid_, seconds, &peakKiB_);
    if (status_ == -1) {
        Kill(pid_);
        // Forgetting the pid makes later calls of Wait return -2 and Running return false.
        pid_ = -1;
        return -1;
    }
    return status_;
}

std::string Program::Output() const {
    std::ifstream in(outPath_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Image::Near(int x, int y, int r, int g, int b, int tol) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    // Rows follow each other without padding, three bytes a pixel: in a picture 640 wide, (2, 1)
    // starts at byte (640 + 2) * 3 = 1926.
    const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

std::string Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return "(outside)";
    const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
    return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
}

int RunCommand(const std::vector<std::string>& argv, const std::string& display) {
    pid_t pid = Spawn(argv, display, "");
    int status = WaitPid(pid, 30);
    if (status == -1) Kill(pid);
    return status;
}

int Xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, display);
}

// Reads a binary PPM (P6, maxval 255) as written by ImageMagick.
bool ReadPpm(const std::string& path, Image* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->w >> out->h >> maxval;
    // Takes exactly the one whitespace byte that ends the header. Skipping more could swallow
    // pixel bytes that happen to look like whitespace.
    in.get();
    if (!in || magic != "P6" || maxval != 255 || out->w <= 0 || out->h <= 0) return false;
    out->rgb.resize(size_t(out->w) * out->h * 3);
    in.read(reinterpret_cast<char*>(out->rgb.data()), std::streamsize(out->rgb.size()));
    // A file shorter than its header promises leaves the stream failed, so it gives false.
    return bool(in);
}

bool Screenshot(const std::string& display, Image* out) {
    char name[] = "/tmp/xtest-shot-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    // The "ppm:" prefix picks the format, as the temporary name has no extension, and a depth of 8
    // gives the maxval of 255 that ReadPpm insists on.
    bool ok = RunCommand({"import", "-display", display, "-window", "root", "-depth", "8", std::string("ppm:") + name}, display) == 0 &&
              ReadPpm(name, out);
    std::remove(name);
    return ok;
}

}  // namespace xtest

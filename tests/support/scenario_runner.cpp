// scenario_runner.cpp -- plays a program on the scripted host in a child
// process and waits for it, so every run starts from fresh globals.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "scripted.h"

namespace script {
namespace {

constexpr int kGuardSeconds = 120;  // wall-clock limit of one child

// 255 is how a WinMain result of -1 leaves the process; report it as -1.
int DecodeExit(int status) {
    int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

// Waits for the child, killing it after the guard time (reported as crashed).
void WaitChild(pid_t pid, Result* result) {
    int status = 0;
    timespec step{0, 1000000};
    for (long waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
        if (waited > kGuardSeconds * 1000L) {
            std::fprintf(stderr, "scripted run still going after %d s: killed\n", kGuardSeconds);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result->crashed = true;
            return;
        }
        nanosleep(&step, nullptr);
    }
    if (WIFSIGNALED(status)) result->crashed = true;
    else result->exitStatus = DecodeExit(status);
}

// The child: into the folder, the script installed, the body run.
[[noreturn]] void RunChild(const Timeline& timeline, const std::string& dir,
                           const std::function<int()>& body, Observer observer, Progress* progress) {
    if (chdir(dir.c_str()) != 0) {
        std::perror(dir.c_str());
        _exit(3);
    }
    unsetenv("DISPLAY");
    InstallScript(timeline, std::move(observer), progress);
    int rc = body();
    std::fflush(nullptr);
    _exit(rc & 0xFF);
}

}  // namespace

void* SharedAlloc(size_t bytes) {
    void* p = mmap(nullptr, bytes ? bytes : 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("SharedAlloc");
        std::abort();
    }
    return p;
}

Result RunProgram(const Timeline& timeline, const std::string& dir,
                  const std::function<int()>& body, Observer observer) {
    Progress* progress = Shared<Progress>();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) RunChild(timeline, dir, body, std::move(observer), progress);
    Result result;
    if (pid < 0) {
        std::perror("fork");
        result.crashed = true;
    } else {
        WaitChild(pid, &result);
        result.frames = progress->frames;
        result.endTime = progress->endTime;
    }
    munmap(progress, sizeof(Progress));
    return result;
}

}  // namespace script

// log.cpp -- the kit's diagnostic log App.log and its fatal-error exit.
#include "core.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kit {
namespace {

FILE* g_log = nullptr;
bool g_logFailed = false;

// Opens App.log in the working directory on first use, appending so that a
// second copy of the program does not wipe the log of the running one.
FILE* LogFile() {
    if (!g_log && !g_logFailed) {
        g_log = std::fopen("App.log", "a");
        g_logFailed = (g_log == nullptr);
    }
    return g_log;
}

void WriteLine(const char* fmt, va_list args) {
    FILE* f = LogFile();
    if (!f) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(f, "%s.%03ld ", stamp, ts.tv_nsec / 1000000);
    std::vfprintf(f, fmt, args);
    std::fputc('\n', f);
    std::fflush(f);
}

}  // namespace

void Log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(fmt, args);
    va_end(args);
}

// Logs the cause (also on stderr), closes the window and the font, and ends with status 2.
void Fatal(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    WriteLine(fmt, args);
    std::fputs("fatal: ", stderr);
    std::vfprintf(stderr, fmt, copy);
    std::fputc('\n', stderr);
    va_end(copy);
    va_end(args);
    HostClose();
    FontShutdown();
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
    std::exit(2);
}

}  // namespace kit

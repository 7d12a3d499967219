// log.cpp -- the kit's diagnostic log App.log and its fatal-error exit.
#include "core.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kit {
namespace {

FILE* g_log = nullptr;
bool g_logFailed = false;

// Opens App.log in the working directory on first use, appending so that a
// second copy of the program does not wipe the log of the running one. When
// it cannot be opened, the log goes to stderr, which says so once.
FILE* LogFile() {
    if (!g_log && !g_logFailed) {
        g_log = std::fopen("App.log", "a");
        g_logFailed = (g_log == nullptr);
        if (g_logFailed)
            std::fprintf(stderr, "clickspeed: cannot open App.log (%s); the log goes to stderr\n", std::strerror(errno));
    }
    return g_log;
}

void WriteStamped(FILE* f, const char* line) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(f, "%s.%03ld %s\n", stamp, ts.tv_nsec / 1000000, line);
    std::fflush(f);
}

// The line goes to App.log; to stderr as well when the player must see it,
// and in its place when App.log is not open.
void WriteLine(bool onTerminal, const char* fmt, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, fmt, args);
    FILE* f = LogFile();
    if (f) WriteStamped(f, line);
    if (onTerminal || !f) std::fprintf(stderr, "clickspeed: %s\n", line);
}

}  // namespace

void Log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(false, fmt, args);
    va_end(args);
}

void Report(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(true, fmt, args);
    va_end(args);
}

// Reports the cause, closes the window and the font, and ends with status 2.
void Fatal(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteLine(true, fmt, args);
    va_end(args);
    HostClose();
    FontShutdown();
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
    std::exit(2);
}

}  // namespace kit

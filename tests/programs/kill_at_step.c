/* kill_at_step.c -- linked into the save subject: the file calls that can
 * change a file or a folder count as steps, and with SCORE_KILL_AT=N in the
 * environment the process kills itself with SIGKILL just before step N, as
 * a crash at that instant would stop it. Each call then goes on to libc.
 * Reading and closing change nothing on the disk, so a kill there leaves
 * what a kill before the next step leaves; they are not steps. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static long g_steps;

static void Step(void) {
    static long killAt = -1;
    if (killAt < 0) {
        const char* text = getenv("SCORE_KILL_AT");
        killAt = text != NULL ? atol(text) : 0;
    }
    if (++g_steps == killAt) kill(getpid(), SIGKILL);
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) Step();
    return ((int (*)(const char*, int, ...))Next("open"))(path, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    Step();
    return ((ssize_t(*)(int, const void*, size_t))Next("write"))(fd, bytes, size);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
    Step();
    return ((ssize_t(*)(int, const void*, size_t, off_t))Next("pwrite"))(fd, bytes, size, at);
}

int ftruncate(int fd, off_t size) {
    Step();
    return ((int (*)(int, off_t))Next("ftruncate"))(fd, size);
}

int fsync(int fd) {
    Step();
    return ((int (*)(int))Next("fsync"))(fd);
}

int fchmod(int fd, mode_t mode) {
    Step();
    return ((int (*)(int, mode_t))Next("fchmod"))(fd, mode);
}

int unlink(const char* path) {
    Step();
    return ((int (*)(const char*))Next("unlink"))(path);
}

int rename(const char* from, const char* to) {
    Step();
    return ((int (*)(const char*, const char*))Next("rename"))(from, to);
}

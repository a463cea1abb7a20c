/* Preloaded into a process that uses the firmware store (LD_PRELOAD), for its tests: the
 * process's file-system changes, counted and ended on cue, and the store's waits made
 * visible. Set in the environment:
 *   APFW_SHIM_KILL_AT=n      SIGKILL on entering the n-th file-system change: mkdir, rename,
 *                            renameat2 (through syscall), symlink, link, unlink, rmdir, remove,
 *                            a file created by open or creat; the change is never made
 *   APFW_SHIM_NO_EXCHANGE=1  renameat2 fails with ENOSYS, as on a kernel without it
 *   APFW_SHIM_NO_SLEEP=1     nanosleep returns at once, so that a bounded wait runs out at once
 *   APFW_SHIM_EVENTS=path    "waiting" is written to path each time a lock is tried and found
 *                            taken, "end" at exit (path is a FIFO the test holds open)
 *   APFW_SHIM_HOLD_AT=n      on the n-th read of the store (stat, opendir or fopen of a path
 *   APFW_SHIM_GO=path        in /tmp/apfw/) "held" is written to the events, and the read waits
 *                            for a line from the FIFO at GO
 * Only the process that loaded it counts: the programs it starts do not inherit it, and a
 * child between fork and exec does not count. */
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* The C library's own functions, found once at load: a child between fork and exec may
 * call them, and looking them up there would not be async-signal-safe. */
enum {
    R_CREAT, R_FLOCK, R_FOPEN, R_LINK, R_LINKAT, R_MKDIR, R_MKDIRAT, R_NANOSLEEP, R_OPEN,
    R_OPEN64, R_OPENAT, R_OPENAT64, R_OPENDIR, R_REMOVE, R_RENAME, R_RENAMEAT, R_RMDIR, R_STAT,
    R_SYMLINK, R_SYMLINKAT, R_SYSCALL, R_UNLINK, R_UNLINKAT, R_COUNT
};
static const char *const real_names[R_COUNT] = {
    "creat", "flock", "fopen", "link", "linkat", "mkdir", "mkdirat", "nanosleep", "open",
    "open64", "openat", "openat64", "opendir", "remove", "rename", "renameat", "rmdir", "stat",
    "symlink", "symlinkat", "syscall", "unlink", "unlinkat"
};
static void *real[R_COUNT];

static pid_t shim_pid;
static long kill_at, hold_at;
static int no_exchange, no_sleep;
static char events[256], go[256];
static atomic_long changes, reads;

__attribute__((constructor)) static void shim_init(void)
{
    const char *at = getenv("APFW_SHIM_KILL_AT");
    const char *ev = getenv("APFW_SHIM_EVENTS");
    const char *hold = getenv("APFW_SHIM_HOLD_AT");
    const char *g = getenv("APFW_SHIM_GO");
    shim_pid = getpid();
    for (unsigned i = 0; i < R_COUNT; ++i)
        real[i] = dlsym(RTLD_NEXT, real_names[i]);
    kill_at = at != NULL ? atol(at) : 0;
    no_exchange = getenv("APFW_SHIM_NO_EXCHANGE") != NULL;
    no_sleep = getenv("APFW_SHIM_NO_SLEEP") != NULL;
    hold_at = hold != NULL ? atol(hold) : 0;
    if (ev != NULL)
        snprintf(events, sizeof events, "%s", ev);
    if (g != NULL)
        snprintf(go, sizeof go, "%s", g);
    unsetenv("LD_PRELOAD");
}

static int counted(void) { return getpid() == shim_pid; }

static void change(void)
{
    if (counted() && kill_at > 0 && atomic_fetch_add(&changes, 1) + 1 == kill_at)
        kill(getpid(), SIGKILL);
}


static int real_open(const char *path, int flags) { return ((int (*)(const char *, int, ...))real[R_OPEN])(path, flags, 0); }

/* One line to the events FIFO, never blocking. */
static void report(const char *line)
{
    int saved = errno;
    int fd = events[0] != '\0' ? real_open(events, O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0) {
        ssize_t n = write(fd, line, strlen(line));
        (void)n;
        close(fd);
    }
    errno = saved;
}

__attribute__((destructor)) static void shim_end(void)
{
    if (counted())
        report("end\n");
}

/* A read of the store: the hold_at-th waits for a line from go. */
static void store_read(const char *path)
{
    if (!counted() || hold_at == 0 || strncmp(path, "/tmp/apfw/", 10) != 0)
        return;
    if (atomic_fetch_add(&reads, 1) + 1 != hold_at)
        return;
    report("held\n");
    int fd = real_open(go, O_RDONLY | O_CLOEXEC);
    char c = 0;
    while (fd >= 0 && read(fd, &c, 1) == 1 && c != '\n') {
    }
    if (fd >= 0)
        close(fd);
}

int stat(const char *path, struct stat *st)
{
    store_read(path);
    return ((int (*)(const char *, struct stat *))real[R_STAT])(path, st);
}

DIR *opendir(const char *path)
{
    store_read(path);
    return ((DIR * (*)(const char *)) real[R_OPENDIR])(path);
}

FILE *fopen(const char *path, const char *mode)
{
    store_read(path);
    return ((FILE * (*)(const char *, const char *)) real[R_FOPEN])(path, mode);
}

int mkdir(const char *path, mode_t mode)
{
    change();
    return ((int (*)(const char *, mode_t))real[R_MKDIR])(path, mode);
}

int mkdirat(int dir, const char *path, mode_t mode)
{
    change();
    return ((int (*)(int, const char *, mode_t))real[R_MKDIRAT])(dir, path, mode);
}

int rename(const char *from, const char *to)
{
    change();
    return ((int (*)(const char *, const char *))real[R_RENAME])(from, to);
}

int renameat(int fd, const char *from, int tofd, const char *to)
{
    change();
    return ((int (*)(int, const char *, int, const char *))real[R_RENAMEAT])(fd, from, tofd, to);
}

int symlink(const char *target, const char *path)
{
    change();
    return ((int (*)(const char *, const char *))real[R_SYMLINK])(target, path);
}

int symlinkat(const char *target, int dir, const char *path)
{
    change();
    return ((int (*)(const char *, int, const char *))real[R_SYMLINKAT])(target, dir, path);
}

int link(const char *from, const char *to)
{
    change();
    return ((int (*)(const char *, const char *))real[R_LINK])(from, to);
}

int linkat(int fd, const char *from, int tofd, const char *to, int flags)
{
    change();
    return ((int (*)(int, const char *, int, const char *, int))real[R_LINKAT])(fd, from, tofd, to, flags);
}

int unlink(const char *path)
{
    change();
    return ((int (*)(const char *))real[R_UNLINK])(path);
}

int unlinkat(int dir, const char *path, int flags)
{
    change();
    return ((int (*)(int, const char *, int))real[R_UNLINKAT])(dir, path, flags);
}

int rmdir(const char *path)
{
    change();
    return ((int (*)(const char *))real[R_RMDIR])(path);
}

int remove(const char *path)
{
    change();
    return ((int (*)(const char *))real[R_REMOVE])(path);
}

int creat(const char *path, mode_t mode)
{
    change();
    return ((int (*)(const char *, mode_t))real[R_CREAT])(path, mode);
}

/* The mode argument of open, there only when the flags create a file. */
static mode_t open_mode(int flags, va_list ap)
{
    if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE)
        return 0;
    if ((flags & O_CREAT) != 0)
        change();
    return (mode_t)va_arg(ap, int);
}

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = open_mode(flags, ap);
    va_end(ap);
    return ((int (*)(const char *, int, ...))real[R_OPEN])(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = open_mode(flags, ap);
    va_end(ap);
    return ((int (*)(const char *, int, ...))real[R_OPEN64])(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = open_mode(flags, ap);
    va_end(ap);
    return ((int (*)(int, const char *, int, ...))real[R_OPENAT])(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = open_mode(flags, ap);
    va_end(ap);
    return ((int (*)(int, const char *, int, ...))real[R_OPENAT64])(dir, path, flags, mode);
}

long syscall(long number, ...)
{
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_renameat2) {
        change();
        if (no_exchange) {
            errno = ENOSYS;
            return -1;
        }
    }
    return ((long (*)(long, ...))real[R_SYSCALL])(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int nanosleep(const struct timespec *want, struct timespec *left)
{
    if (no_sleep && counted())
        return 0;
    return ((int (*)(const struct timespec *, struct timespec *))real[R_NANOSLEEP])(want, left);
}

int flock(int fd, int operation)
{
    int rc = ((int (*)(int, int))real[R_FLOCK])(fd, operation);
    if (rc != 0 && errno == EWOULDBLOCK && counted())
        report("waiting\n");
    return rc;
}

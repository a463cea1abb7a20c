// Running other programs for the system functions.
//
// The host runs for months with several threads, listening sockets and open databases, and
// blocks or ignores signals in some threads. None of that may reach a program started here:
// the child resets every signal, keeps descriptors 0 to 2 only and execs at once. Another
// thread may hold any lock of the C library at the fork, so the child calls nothing but
// async-signal-safe functions; the program is found on PATH before the fork.
#include "sal/shell.h"

#include "sal/files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h> // environ (a GNU extension that g++ enables)

namespace custom::shell {
namespace {

constexpr char kShell[] = "/bin/sh";

// /proc counts a process's start in whole clock ticks, and a file's time comes from a clock
// that may lag by one: a process that wrote its pid file at once may show as started up to
// this many ticks after the file's time.
constexpr long long kStartSlackTicks = 2;

// What a child is to run, all of it found and computed before the fork.
struct Program {
    const char *path;
    const char *const *argv;
    int out;    // KEEP, DISCARD or a descriptor
    int err;
    long maxFd; // descriptors from here on need no closing
};

// waitpid that survives interruption by a signal handler of the host.
int wait_for(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Points the child's stream at `to`. A /dev/null opened here is closed with the rest.
void redirect(int to, int stream)
{
    if (to == DISCARD)
        to = open("/dev/null", O_WRONLY);
    if (to >= 0)
        dup2(to, stream);
}

void close_from_3(long maxFd)
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3, ~0u, 0) == 0)
        return;
#endif
    for (int fd = 3; fd < maxFd; ++fd)
        close(fd);
}

// The child's part: async-signal-safe calls only, then exec.
[[noreturn]] void exec_clean(const Program &p, bool background)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse
    redirect(p.out, STDOUT_FILENO);
    redirect(p.err, STDERR_FILENO);
    close_from_3(p.maxFd);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (background) {
        // The program runs in a grandchild that init inherits once this child ends. A raw
        // fork: the C library's fork() runs the host's fork handlers.
        long grandchild = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
        if (grandchild != 0)
            _exit(grandchild > 0 ? 0 : 127);
    }
    // execve takes char *const[] for historical reasons; it never writes to them.
    execve(p.path, const_cast<char *const *>(p.argv), environ);
    _exit(127);
}

// Forks the child of p with every signal blocked across the fork, so that no handler of the
// host runs in the child before its dispositions are reset. Result: the child, or -1.
pid_t spawn(const Program &p, bool background)
{
    if (!children_waitable())
        return -1;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    pid_t pid = fork();
    if (pid == 0)
        exec_clean(p, background);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return pid;
}

int run_program(const char *path, const char *const argv[], int out, int err)
{
    pid_t pid = spawn({path, argv, out, err, sysconf(_SC_OPEN_MAX)}, false);
    return pid < 0 ? -1 : wait_for(pid);
}

// argv[0] as execvp finds it: a name with a slash as it stands, else the first executable
// file of that name in a directory of PATH (an empty entry is the working directory).
bool find_program(const char *const argv[], files::Path out)
{
    if (argv == nullptr || argv[0] == nullptr)
        return false;
    const char *name = argv[0];
    if (strchr(name, '/') != nullptr)
        return files::format(out, files::PATH_LEN, "%s", name);
    const char *dirs = getenv("PATH");
    if (dirs == nullptr)
        dirs = "/bin:/usr/bin";
    for (;;) {
        int n = static_cast<int>(strcspn(dirs, ":"));
        if (files::format(out, files::PATH_LEN, "%.*s/%s", n == 0 ? 1 : n, n == 0 ? "." : dirs, name) &&
            access(out, X_OK) == 0)
            return true;
        if (dirs[n] == '\0')
            return false;
        dirs += n + 1;
    }
}

// Up to size - 1 bytes of a small file as text, and the file's status.
bool read_text(const char *path, char *text, size_t size, struct stat &st)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = fstat(fd, &st) == 0 ? read(fd, text, size - 1) : -1;
    close(fd);
    if (n < 0)
        return false;
    text[n] = '\0';
    return true;
}

long long nanoseconds(const timespec &t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// True when /proc shows that the process started no later than `written`, a file's time.
bool started_before(int pid, const timespec &written)
{
    char path[32];
    char stat[512];
    struct stat st;
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    if (!read_text(path, stat, sizeof stat, st))
        return false;
    // The start, in clock ticks since boot, is the 20th field after the name's parenthesis.
    const char *field = strrchr(stat, ')');
    for (int i = 0; i < 20 && field != nullptr; ++i)
        field = strchr(field + 1, ' ');
    if (field == nullptr)
        return false;
    long long started = strtoll(field + 1, nullptr, 10);
    // The file's time, taken from the wall clock to the boot clock that /proc counts on.
    timespec wall, boot;
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    long long written_ns = nanoseconds(written) - nanoseconds(wall) + nanoseconds(boot);
    return started <= written_ns / (1000000000 / sysconf(_SC_CLK_TCK)) + kStartSlackTicks;
}

} // namespace

bool children_waitable()
{
    struct sigaction sa;
    return sigaction(SIGCHLD, nullptr, &sa) == 0 && sa.sa_handler != SIG_IGN && (sa.sa_flags & SA_NOCLDWAIT) == 0;
}

int run(const char *line)
{
    const char *const argv[] = {"sh", "-c", line, nullptr};
    return run_program(kShell, argv, KEEP, KEEP);
}

void run_all(TextList lines)
{
    for (const char *line : lines)
        run(line);
}

int run_args(const char *const argv[], int out, int err)
{
    files::Path path;
    if (!find_program(argv, path))
        return -1;
    return run_program(path, argv, out, err);
}

FILE *run_to_scratch(const char *const argv[], const char *scratch, int *status, int err)
{
    int fd = files::create_scratch(scratch);
    if (fd < 0)
        return nullptr;
    int rc = run_args(argv, fd, err);
    if (status != nullptr)
        *status = rc;
    FILE *f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "r") : nullptr;
    if (f == nullptr)
        close(fd);
    return f;
}

void close_scratch(FILE *f, const char *scratch)
{
    fclose(f);
    unlink(scratch);
}

int start_args(const char *const argv[])
{
    files::Path path;
    if (!find_program(argv, path))
        return -1;
    pid_t child = spawn({path, argv, KEEP, KEEP, sysconf(_SC_OPEN_MAX)}, true);
    return child >= 0 && wait_for(child) == 0 ? 0 : -1;
}

int pid_file_process(const char *path)
{
    char text[32];
    struct stat st;
    if (!read_text(path, text, sizeof text, st))
        return -1;
    // Converted with a range check: the file is another program's, and a number beyond int
    // would wrap round to another process. 0 and below name process groups (0 the caller's,
    // -1 every process it may signal), never one process.
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (end == text || errno != 0 || value <= 0 || value > INT_MAX)
        return -1;
    int pid = static_cast<int>(value);
    return started_before(pid, st.st_mtim) ? pid : -1;
}

bool pid_name(char *buf, size_t size, const char *prefix)
{
    int n = snprintf(buf, size, "%s%d", prefix, static_cast<int>(getpid()));
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool ps_has(const char *scratch_prefix, const char *text, const char *skip)
{
    char scratch[64];
    char line[96];
    if (!pid_name(scratch, sizeof scratch, scratch_prefix))
        return false;
    snprintf(line, sizeof line, "ps > %s", scratch);
    run(line);

    FILE *f = fopen(scratch, "r");
    if (f == nullptr)
        return false;
    bool found = false;
    char piece[256];
    while (!found) {
        memset(piece, 0, sizeof piece);
        if (fgets(piece, sizeof piece, f) == nullptr)
            break;
        if (skip != nullptr && strstr(piece, skip) != nullptr)
            continue;
        found = strstr(piece, text) != nullptr;
    }
    fclose(f);
    remove(scratch);
    return found;
}

} // namespace custom::shell

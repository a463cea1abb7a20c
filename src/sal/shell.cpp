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

// Points the child's stream at `to` (KEEP, DISCARD or a descriptor). A /dev/null opened here
// is closed with the rest.
void redirect(int to, int stream)
{
    if (to == DISCARD)
        to = open("/dev/null", O_WRONLY);
    if (to >= 0)
        dup2(to, stream);
}

// Descriptors from 3 up to maxFd (the limit, found before the fork) are closed, in one call
// where the kernel has it.
void close_from_3(long maxFd)
{
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3, ~0u, 0) == 0)
        return;
#endif
    for (int fd = 3; fd < maxFd; ++fd)
        close(fd);
}

// The child's part: async-signal-safe calls only, then exec. In the background the program
// runs in a grandchild that init inherits once this child ends; a raw fork, as the C
// library's fork() runs the host's fork handlers.
[[noreturn]] void exec_clean(const char *path, const char *const argv[], int out, int err, long maxFd,
                             bool background)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr); // SIGKILL, SIGSTOP and the C library's own refuse
    redirect(out, STDOUT_FILENO);
    redirect(err, STDERR_FILENO);
    close_from_3(maxFd);
    sigset_t none = {};
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (background) {
        long grandchild = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
        if (grandchild != 0)
            _exit(grandchild > 0 ? 0 : 127);
    }
    // execve takes char *const[] for historical reasons; it never writes to them.
    execve(path, const_cast<char *const *>(argv), environ);
    _exit(127);
}

// Forks the child with every signal blocked across the fork, so that no handler of the host
// runs in it before its dispositions are reset. Result: the child, or -1.
pid_t spawn(const char *path, const char *const argv[], int out, int err, bool background)
{
    if (!children_waitable())
        return -1;
    long maxFd = sysconf(_SC_OPEN_MAX);
    sigset_t all, old;
    memset(&all, 0xff, sizeof all);
    sigprocmask(SIG_BLOCK, &all, &old);
    pid_t pid = fork();
    if (pid == 0)
        exec_clean(path, argv, out, err, maxFd, background);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return pid;
}

// Runs path and waits for its child (in the background: the child that starts it).
int run_program(const char *path, const char *const argv[], int out, int err, bool background)
{
    pid_t pid = spawn(path, argv, out, err, background);
    return pid < 0 ? -1 : wait_for(pid);
}

// argv[0] as execvp finds it: a name with a slash as it stands, else the first file of that
// name in a directory of PATH. An empty entry, the working directory of old, is passed over:
// a program found there would be whatever the directory of the moment holds.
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
        const char *end = strchr(dirs, ':');
        int n = static_cast<int>(end != nullptr ? end - dirs : strlen(dirs));
        if (n > 0 && files::format(out, files::PATH_LEN, "%.*s/%s", n, dirs, name) && files::exists(out))
            return true;
        if (end == nullptr)
            return false;
        dirs = end + 1;
    }
}

int find_and_run(const char *const argv[], int out, int err, bool background)
{
    files::Path path;
    if (!find_program(argv, path))
        return -1;
    return run_program(path, argv, out, err, background);
}

// The first line of a small file, at most size - 1 bytes of it.
bool first_line(const char *path, char *text, int size)
{
    FILE *f = fopen(path, "r");
    if (f == nullptr)
        return false;
    bool read = fgets(text, size, f) != nullptr;
    fclose(f);
    return read;
}

// The decimal number at the start of text, after blanks, as far as it stays below 2^59;
// -1 when there is none (a sign included).
long long leading_number(const char *c)
{
    while (*c == ' ' || *c == '\t' || *c == '\n')
        ++c;
    if (*c < '0' || *c > '9')
        return -1;
    long long n = 0;
    for (; *c >= '0' && *c <= '9' && n < (1LL << 59); ++c)
        n = n * 10 + (*c - '0');
    return n;
}

// True when /proc shows that the process started no later than `written`, a file's time.
bool started_before(int pid, const timespec &written)
{
    char path[32];
    char stat[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    if (!first_line(path, stat, sizeof stat))
        return false;
    // The start, in clock ticks since boot, is the 20th field after the name's parenthesis
    // (the name may hold one itself).
    const char *field = stat + strlen(stat);
    while (field > stat && *field != ')')
        --field;
    for (int i = 0; i < 20 && field != nullptr; ++i)
        field = strchr(field + 1, ' ');
    if (field == nullptr)
        return false;
    long long started = leading_number(field + 1);
    // The file's time taken from the wall clock to the boot clock that /proc counts on, in
    // ticks. Only the tick count needs 64 bits: a 32-bit target then needs no helper code.
    timespec wall, boot;
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    long hz = sysconf(_SC_CLK_TCK);
    long long written_ticks = static_cast<long long>(written.tv_sec - wall.tv_sec + boot.tv_sec) * hz +
                              (written.tv_nsec - wall.tv_nsec + boot.tv_nsec) / (1000000000 / hz);
    return started <= written_ticks + kStartSlackTicks;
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
    return run_program(kShell, argv, KEEP, KEEP, false);
}

void run_all(TextList lines)
{
    for (const char *line : lines)
        run(line);
}

int run_args(const char *const argv[], int out, int err)
{
    return find_and_run(argv, out, err, false);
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
    return find_and_run(argv, KEEP, KEEP, true) == 0 ? 0 : -1;
}

int pid_file_process(const char *path)
{
    char text[32];
    struct stat st;
    if (stat(path, &st) != 0 || !first_line(path, text, sizeof text))
        return -1;
    // The file is another program's: a number beyond int would wrap round to another process,
    // and 0 and below name process groups (0 the caller's, -1 every process it may signal).
    long long value = leading_number(text);
    if (value <= 0 || value > INT_MAX)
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

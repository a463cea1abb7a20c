// sandbox-run: runs a command as if on the switch, without touching the machine.
//
//   sandbox-run [--mnt DIR] [--] PROGRAM ARGS...
//
// The command gets its own mount and PID namespaces (and a user namespace when the
// caller is not root). A small init is PID 1: it reaps orphans and ends with the
// command, which takes every other process of the sandbox with it. /tmp, /var/run and
// /mnt are fresh tmpfs (or DIR for /mnt), /bin is the machine's /usr/bin overlaid with
// busybox applets and the stand-ins, /etc and /home carry the factory files, /dev is a
// small tmpfs with a plain file as /dev/ttyS0. Writes to /bin, /etc and /home land in a
// private tmpfs and vanish with the sandbox. The command starts in "/", as on the switch.
// The exit status is the command's (128 + n when signal n ended it; 127 when it cannot be
// found); 125 means the sandbox itself failed, 77 that this machine does not let the
// caller make its namespaces (test harnesses skip on 77).
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Options {
    std::string root;               // staged tree
    std::string mnt;                // empty: fresh tmpfs
    std::vector<std::string> words; // the command; copies, as init overwrites the originals
};

[[noreturn]] void die(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("sandbox-run: ", stderr);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
    _exit(125);
}

// The machine refuses the namespaces (no unprivileged user namespaces, say): nothing of the
// sandbox can run here, which is not a fault of the command.
[[noreturn]] void no_namespaces(const char *kind)
{
    fprintf(stderr, "sandbox-run: this machine does not let %s make a %s namespace: %s\n",
            geteuid() == 0 ? "root" : "this user", kind, strerror(errno));
    _exit(77);
}

[[noreturn]] void usage(FILE *out, int status)
{
    fputs("usage: sandbox-run [--mnt DIR] [--] PROGRAM ARGS...\n"
          "Runs PROGRAM in a switch-like tree: fresh /tmp, /var/run and /mnt (or DIR),\n"
          "busybox /bin with the stand-ins, factory /etc/ac and /etc/wtp, own processes.\n",
          out);
    exit(status);
}

std::string real_path(const char *path)
{
    char buf[PATH_MAX];
    if (realpath(path, buf) == nullptr)
        die("%s: %s", path, strerror(errno));
    return buf;
}

Options parse(int argc, char **argv)
{
    Options o;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        }
        if (strcmp(argv[i], "--mnt") == 0 && i + 1 < argc)
            o.mnt = real_path(argv[++i]);
        else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            usage(stdout, 0);
        else
            usage(stderr, 125);
    }
    if (i >= argc)
        usage(stderr, 125);
    o.words.assign(argv + i, argv + argc);
    return o;
}

// The staged /bin, /etc and /home lie beside the launcher, made at build time.
std::string staging_root()
{
    std::string exe = real_path("/proc/self/exe");
    std::string root = exe.substr(0, exe.rfind('/')) + "/root";
    if (access((root + "/bin/sh").c_str(), F_OK) != 0 || access((root + "/etc/ac").c_str(), F_OK) != 0)
        die("%s is incomplete: build the target `sandbox`", root.c_str());
    return root;
}

// A program named with a slash keeps working after the command's directory changes.
void absolute_program(Options &o)
{
    if (o.words[0].find('/') != std::string::npos)
        o.words[0] = real_path(o.words[0].c_str());
}

void write_file(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        die("%s: %s", path, strerror(errno));
    close(fd);
}

// An ordinary user becomes root of a user namespace holding only its own ids.
void enter_user_namespace()
{
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER) != 0)
        no_namespaces("user");
    write_file("/proc/self/setgroups", "deny");
    write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

void do_mount(const char *src, const char *dst, const char *type, unsigned long flags,
              const char *data = nullptr)
{
    if (mount(src, dst, type, flags, data) != 0)
        die("mount %s on %s: %s", type != nullptr ? type : src, dst, strerror(errno));
}

void make_dir(const std::string &path, mode_t mode = 0755)
{
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        die("mkdir %s: %s", path.c_str(), strerror(errno));
}

void make_file(const std::string &path, mode_t mode)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        die("create %s: %s", path.c_str(), strerror(errno));
    fchmod(fd, mode);
    close(fd);
}

// Overlay of a staged directory over a machine directory; writes go to scratch.
void overlay(const std::string &staged, const std::string &target, const std::string &scratch)
{
    if (staged.find_first_of(",:") != std::string::npos)
        die("the build directory %s must not contain ',' or ':'", staged.c_str());
    make_dir(scratch);
    make_dir(scratch + "/upper");
    make_dir(scratch + "/work");
    std::string opts = "lowerdir=" + staged + ":" + target + ",upperdir=" + scratch +
                       "/upper,workdir=" + scratch + "/work";
    if (mount("overlay", target.c_str(), "overlay", 0, opts.c_str()) == 0)
        return;
    opts += ",userxattr"; // older kernels need it inside a user namespace
    do_mount("overlay", target.c_str(), "overlay", 0, opts.c_str());
}

// A small /dev: the harmless machine nodes, a private /dev/shm and the console file.
void populate_dev(const std::string &dev)
{
    do_mount("tmpfs", dev.c_str(), "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755,size=16m");
    for (const char *node : {"null", "zero", "full", "random", "urandom", "tty"}) {
        std::string path = dev + "/" + node;
        make_file(path, 0666);
        do_mount((std::string("/dev/") + node).c_str(), path.c_str(), nullptr, MS_BIND);
    }
    make_dir(dev + "/pts");
    do_mount("/dev/pts", (dev + "/pts").c_str(), nullptr, MS_BIND | MS_REC);
    make_dir(dev + "/shm", 01777);
    do_mount("tmpfs", (dev + "/shm").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    const char *links[][2] = {{"pts/ptmx", "ptmx"},         {"/proc/self/fd", "fd"},
                              {"/proc/self/fd/0", "stdin"}, {"/proc/self/fd/1", "stdout"},
                              {"/proc/self/fd/2", "stderr"}};
    for (auto &l : links)
        if (symlink(l[0], (dev + "/" + l[1]).c_str()) != 0)
            die("symlink %s: %s", l[1], strerror(errno));
    make_file(dev + "/ttyS0", 0666);
}

// Only init's mount namespace is new: the launcher keeps the machine's /proc, where it
// (and a sanitizer runtime in it) can still find itself.
void build_file_system(const Options &o)
{
    const std::string &root = o.root;
    const std::string bin = real_path("/bin"); // /usr/bin on a merged-/usr machine

    if (unshare(CLONE_NEWNS) != 0)
        no_namespaces("mount");
    do_mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE);
    // Scratch space for the overlays and the new /dev; the fresh /tmp hides it later.
    do_mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700");
    overlay(root + "/bin", bin, "/tmp/bin");
    overlay(root + "/etc", "/etc", "/tmp/etc");
    overlay(root + "/home", "/home", "/tmp/home");
    make_dir("/tmp/dev");
    populate_dev("/tmp/dev");
    do_mount("/tmp/dev", "/dev", nullptr, MS_MOVE);

    // The switch's /tmp is memory of its own size: bounded here too, so that what a command
    // copies in (an upload read from an endless source) cannot take the machine's memory.
    do_mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=512m");
    do_mount("tmpfs", "/var/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    if (o.mnt.empty())
        do_mount("tmpfs", "/mnt", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755");
    else
        do_mount(o.mnt.c_str(), "/mnt", nullptr, MS_BIND | MS_REC);
    do_mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC);
    make_dir("/var/run/simtools");
}

// Held (blocked) from before init exists until each process has its handler for them: the
// kernel drops a signal sent to a namespace's init that has none, and a launcher ended
// before init can watch for its death would leave the sandbox behind.
const std::initializer_list<int> kHeld = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Those that the launcher and init pass on to the command.
const std::initializer_list<int> kPassedOn = {SIGTERM, SIGHUP};

sigset_t signal_set(std::initializer_list<int> signals)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : signals)
        sigaddset(&set, sig);
    return set;
}

void unblock(std::initializer_list<int> signals)
{
    sigset_t set = signal_set(signals);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void handle(std::initializer_list<int> signals, void (*handler)(int))
{
    for (int sig : signals)
        signal(sig, handler);
}

pid_t g_command = 0;

void forward(int sig)
{
    if (g_command > 0)
        kill(g_command, sig);
}

int status_code(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Process groups reach across PID namespaces: a kill(0, ...) inside (a pid file holding 0,
// say) would otherwise signal the caller's shell or test runner too. The command leads a
// group of its own and, when its input or its output is a terminal, becomes the terminal's
// foreground group so keys still reach it (Ctrl-C for a command reading a file, say).
void own_process_group()
{
    setpgid(0, 0);
    int tty = isatty(STDIN_FILENO) ? STDIN_FILENO : isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
    if (tty < 0)
        return;
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(tty, getpid());
    signal(SIGTTOU, SIG_DFL);
}

// PID 1 of the sandbox: start the command, reap everything, end with the command, which
// starts with the signal mask of the launcher's caller.
[[noreturn]] void init(int argc, char **argv, const Options &o, const sigset_t &callerMask)
{
    build_file_system(o);
    setenv("PATH", "/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin", 1);
    unsetenv("TMPDIR"); // the caller's may lie outside: temporary names belong in /tmp
    if (chdir("/") != 0)
        die("chdir /: %s", strerror(errno));

    // Shown by ps as PID 1; the launcher's own arguments would otherwise show there.
    size_t len = static_cast<size_t>(argv[argc - 1] + strlen(argv[argc - 1]) - argv[0]);
    memset(argv[0], 0, len);
    strncpy(argv[0], "sandbox-init", len);
    prctl(PR_SET_NAME, "sandbox-init");

    handle(kPassedOn, forward); // held until the command exists
    g_command = fork();
    if (g_command < 0)
        die("fork: %s", strerror(errno));
    if (g_command == 0) {
        handle(kPassedOn, SIG_DFL);
        sigset_t mask = callerMask;
        for (int sig : kPassedOn)
            sigdelset(&mask, sig); // what the launcher passes on must come through
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        own_process_group();
        std::vector<char *> args;
        for (const std::string &w : o.words)
            args.push_back(const_cast<char *>(w.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        fprintf(stderr, "sandbox-run: %s: %s\n", args[0], strerror(errno));
        _exit(errno == ENOENT ? 127 : 126); // as a shell reports it
    }
    unblock(kPassedOn);
    for (;;) {
        int status;
        pid_t pid = wait(&status);
        if (pid == g_command)
            _exit(status_code(status));
        if (pid < 0 && errno == ECHILD)
            _exit(125);
    }
}

pid_t g_init = 0;

void forward_to_init(int sig)
{
    if (g_init > 0)
        kill(g_init, sig);
}

} // namespace

int main(int argc, char **argv)
{
    Options o = parse(argc, argv);
    absolute_program(o);
    o.root = staging_root();
    if (geteuid() != 0)
        enter_user_namespace();
    sigset_t held = signal_set(kHeld);
    sigset_t callerMask;
    sigprocmask(SIG_BLOCK, &held, &callerMask);
    // A fork into a new PID namespace; unshare() would send every later child of the
    // launcher (a sanitizer's helper thread, say) into it, dead once init has ended.
    fflush(nullptr);
    g_init = static_cast<pid_t>(syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
    if (g_init < 0)
        no_namespaces("PID");
    if (g_init == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the sandbox never outlives its launcher
        init(argc, argv, o, callerMask);
    }
    // Terminal keys reach the command through its foreground group; keep the launcher
    // alive to report its status, and pass on the signals sent to it alone.
    handle({SIGINT, SIGQUIT}, SIG_IGN);
    handle(kPassedOn, forward_to_init);
    unblock(kHeld);
    int status;
    while (waitpid(g_init, &status, 0) < 0)
        if (errno != EINTR)
            die("wait: %s", strerror(errno));
    return status_code(status);
}

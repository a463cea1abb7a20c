// The sandbox seen from the machine: these tests run outside it and only ever start
// sandbox-run; every path of the switch is touched from inside alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cases.h"

namespace {

struct Result {
    int status = -1;
    std::string out;
};

// In a child: becomes sandbox-run with the arguments.
[[noreturn]] void exec_launcher(const std::vector<std::string> &args)
{
    std::vector<char *> argv{const_cast<char *>(SANDBOX_RUN)};
    for (auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(SANDBOX_RUN, argv.data());
    _exit(124);
}

// Runs sandbox-run with args as user `uid` (-1: ourselves), stdin from `input`.
Result sandboxed(const std::vector<std::string> &args, const std::string &input = "", int uid = -1)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                         setuid(static_cast<uid_t>(uid)) != 0))
            _exit(124);
        exec_launcher(args);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        perror("write");
    close(in[1]);
    Result r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

Result in_shell(const std::string &line, int uid = -1) { return sandboxed({"/bin/sh", "-c", line}, "", uid); }

bool machine_has(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// True when a process of the machine has exactly this command line.
bool machine_runs(const std::vector<std::string> &argv)
{
    std::string want;
    for (auto &a : argv)
        want += a + '\0';
    DIR *d = opendir("/proc");
    bool found = false;
    for (dirent *e; d != nullptr && !found && (e = readdir(d)) != nullptr;) {
        FILE *f = fopen((std::string("/proc/") + e->d_name + "/cmdline").c_str(), "re");
        if (f == nullptr)
            continue;
        char buf[4096];
        size_t n = fread(buf, 1, sizeof buf, f);
        fclose(f);
        found = std::string(buf, n) == want;
    }
    if (d != nullptr)
        closedir(d);
    return found;
}

// True when a process of the machine has the file open.
bool machine_holds(const struct stat &file)
{
    DIR *procs = opendir("/proc");
    bool found = false;
    for (dirent *p; procs != nullptr && !found && (p = readdir(procs)) != nullptr;) {
        const std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR *d = opendir(fds.c_str());
        for (dirent *e; d != nullptr && !found && (e = readdir(d)) != nullptr;) {
            struct stat st;
            found = stat((fds + "/" + e->d_name).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
                    st.st_ino == file.st_ino;
        }
        if (d != nullptr)
            closedir(d);
    }
    if (procs != nullptr)
        closedir(procs);
    return found;
}

// A process of the machine named "sleep" that waits for a signal, in its own process group
// when asked. It has taken its name before this returns: no poll, no program of the machine.
pid_t machine_sleeper(bool own_group)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (own_group)
            setpgid(0, 0);
        prctl(PR_SET_NAME, "sleep");
        close(ready[0]);
        close(ready[1]);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (own_group && pid > 0)
        setpgid(pid, pid);
    return pid;
}

// True when user `uid` may open every path of the list (checked as that user, in a child).
bool reachable_by(int uid, const std::vector<const char *> &paths)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)
            _exit(1);
        for (const char *p : paths)
            if (access(p, R_OK) != 0)
                _exit(1);
        _exit(0);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts sandbox-run with the arguments, its standard output on a pipe (*out, the read end).
// With termFirst the launcher starts with a SIGTERM already pending: sent while blocked, it
// stays so across the exec, and comes before the launcher could have set anything up.
pid_t start_launcher(const std::vector<std::string> &args, bool termFirst, int *out)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]), close(pipeEnds[1]);
        if (termFirst) {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_BLOCK, &term, nullptr);
            kill(getpid(), SIGTERM);
        }
        exec_launcher(args);
    }
    close(pipeEnds[1]);
    *out = pipeEnds[0];
    return pid;
}

// Reads the output until it ends, that is until no process of the sandbox holds it any more;
// false when it is still open after a patience that only guards against a hang.
bool output_ends(int fd, std::string *text)
{
    char buf[256];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0)
            return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return n == 0;
        text->append(buf, static_cast<size_t>(n));
    }
}

// True while the process has not ended (it is our child: a zombie counts as ended).
bool still_runs(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

void stop(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Inside only: refuses to do anything unless PID 1 is the sandbox's init.
const std::string kGuard = "[ \"$(cat /proc/1/comm)\" = sandbox-init ] || exit 99; ";
// Inside: waits until a background sleep has started, for a bounded number of looks.
const std::string kUntilSleepRuns =
    "n=0; until pidof sleep >/dev/null; do n=$((n + 1)); [ $n -lt 5000 ] || exit 98; done; ";

// Every test but the last needs a sandbox; a machine that cannot make its namespaces skips them.
class SandboxLauncher : public testing::Test {
protected:
    void SetUp() override
    {
        static const int probe = sandboxed({"/bin/sh", "-c", "exit 0"}).status;
        if (probe == 77)
            GTEST_SKIP() << "this machine does not let us make the sandbox's namespaces";
    }
};

} // namespace

TEST_F(SandboxLauncher, PassesOnTheCommandsStatusAndStreams)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 0"}, 0},
        {{"--", "/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"no-such-program"}, 127},
        {{}, 125},
        {{"--bogus", "/bin/sh"}, 125},
        {{"--mnt", "/no/such/dir", "/bin/sh"}, 125},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sandboxed(c.args).status, c.status) << (c.args.empty() ? "" : c.args.back());

    Result r = sandboxed({"cat"}, "line from the caller\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "line from the caller\n");

    setenv("TMPDIR", SCRATCH_DIR, 1); // a caller's temporary directory stays outside
    r = in_shell("pwd; echo \"$PATH\" \"${TMPDIR-unset}\"");
    unsetenv("TMPDIR");
    EXPECT_EQ(r.out, "/\n/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin unset\n");
}

// A SIGTERM to the launcher ends the command, whether it comes once the command runs or
// before the launcher, its init or the command could take it.
struct TermCase {
    const char *name;
    bool termFirst;
};

const TermCase kTermCases[] = {{"while the command runs", false}, {"before anything is set up", true}};

class SandboxLauncherTerm : public SandboxLauncher, public testing::WithParamInterface<TermCase> {};

TEST_P(SandboxLauncherTerm, PassesTermOnToTheCommand)
{
    int out = -1;
    pid_t pid = start_launcher({"/bin/sh", "-c", "echo up; exec sleep 600"}, GetParam().termFirst, &out);
    ASSERT_GT(pid, 0);
    std::string said;
    if (!GetParam().termFirst) {
        char up[3] = {};
        ASSERT_EQ(read(out, up, sizeof up), 3); // the command runs: the sandbox is set up
        kill(pid, SIGTERM);
    }
    bool ended = output_ends(out, &said);
    close(out);
    if (!ended)
        kill(pid, SIGKILL); // the sandbox goes with its launcher
    EXPECT_TRUE(ended) << "the command outlived the SIGTERM";
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(, SandboxLauncherTerm, testing::ValuesIn(kTermCases), RowName());

TEST_F(SandboxLauncher, LeavesNoFileAndNoProcessOnTheMachine)
{
    const std::string tag = "libcustom-sandbox-" + std::to_string(getpid());
    const std::vector<std::string> paths = {"/tmp/ac_exec", "/var/run/ac.pid", "/mnt/currentAC.pem",
                                            "/tmp/" + tag, "/mnt/" + tag, "/var/run/" + tag};
    std::vector<std::string> absent;
    for (auto &p : paths)
        if (!machine_has(p))
            absent.push_back(p);
    ASSERT_FALSE(absent.empty());

    // Everything the sandbox starts inherits a descriptor of this scratch file, so a process
    // of the sandbox that outlived it would still hold the file open.
    char held[] = SCRATCH_DIR "/held.XXXXXX";
    int fd = mkstemp(held);
    ASSERT_GE(fd, 0);
    struct stat heldFile;
    ASSERT_EQ(fstat(fd, &heldFile), 0);

    // The stand-ins' suite starts and stops ac and wtp the way the library does.
    EXPECT_EQ(sandboxed({SANDBOX_SUITE, "--gtest_filter=StandIn.*"}).status, 0);
    // A controller left running, with a tag to find it by, and the switch's paths written.
    Result r = in_shell(kGuard + "cp /bin/ac /tmp/ && cp /etc/ac/defaultAC.pem /mnt/currentAC.pem && "
                        "touch /tmp/" + tag + " /mnt/" + tag + " /var/run/" + tag + " && "
                        "echo line > /tmp/ac_exec && (cd /tmp; ./ac --tag " + tag + " 1> /dev/null) || exit 1; "
                        "sleep 600 >/dev/null & " + kUntilSleepRuns + "ls /tmp/ac_exec /var/run/ac.pid /mnt/currentAC.pem");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "/mnt/currentAC.pem\n/tmp/ac_exec\n/var/run/ac.pid\n");
    for (auto &p : absent)
        EXPECT_FALSE(machine_has(p)) << p;
    close(fd);
    EXPECT_FALSE(machine_runs({"./ac", "--tag", tag}));
    // Looked for while the file is still there: once removed, its inode number may name
    // another suite's file.
    EXPECT_FALSE(machine_holds(heldFile)) << "a process of the sandbox outlived it";
    unlink(held);
}

TEST_F(SandboxLauncher, KillallReachesOnlySandboxProcesses)
{
    pid_t mine = machine_sleeper(false);
    ASSERT_GT(mine, 0);
    Result r = in_shell(kGuard + "sleep 200 & " + kUntilSleepRuns + "killall -9 sleep; wait $!; [ $? = 137 ]");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(still_runs(mine)) << "the machine's sleep was killed";
    stop(mine);
}

// A signal to process group 0 inside (a pid file holding 0, say) must stay inside. The
// launcher runs in a group with a witness process of the machine, away from the test itself.
TEST_F(SandboxLauncher, ProcessGroupSignalsStayInside)
{
    pid_t witness = machine_sleeper(true);
    ASSERT_GT(witness, 0);
    pid_t launcher = fork();
    if (launcher == 0) {
        setpgid(0, witness);
        execl(SANDBOX_RUN, SANDBOX_RUN, "/bin/sh", "-c", "kill -TERM 0; sleep 1", nullptr);
        _exit(124);
    }
    ASSERT_GT(launcher, 0);
    int status = 0;
    waitpid(launcher, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the launcher itself was signalled";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + SIGTERM);
    EXPECT_TRUE(still_runs(witness)) << "the machine's process was signalled";
    stop(witness);
}

TEST_F(SandboxLauncher, MntCanBeBackedByACallersDirectory)
{
    char dir[] = SCRATCH_DIR "/flash.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string flash = dir;
    FILE *f = fopen((flash + "/kept.pem").c_str(), "we");
    ASSERT_NE(f, nullptr);
    fputs("kept\n", f);
    fclose(f);

    Result r = sandboxed({"--mnt", flash, "/bin/sh", "-c", kGuard + "cat /mnt/kept.pem; echo new > /mnt/new.pem"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kept\n");
    EXPECT_TRUE(machine_has(flash + "/new.pem"));
    EXPECT_EQ(in_shell(kGuard + "ls -A /mnt").out, "") << "without --mnt, /mnt starts empty";

    for (const char *name : {"/kept.pem", "/new.pem", ""})
        remove((flash + name).c_str());
}

TEST_F(SandboxLauncher, WorksForAnOrdinaryUser)
{
    int uid = -1; // already an ordinary user: every other test covers it
    if (geteuid() == 0) {
        uid = 65534;
        if (!reachable_by(uid, {SANDBOX_RUN, SANDBOX_BIN "/sh", SANDBOX_BIN "/../etc/ac/defaultAC.pem"}))
            GTEST_SKIP() << "the build tree cannot be reached by uid " << uid << " (a checkout under /root?)";
    }
    Result r = in_shell(kGuard + "id -u; touch /tmp/x /mnt/x /var/run/x && cp /bin/ac /tmp/ && "
                                 "(cd /tmp; ./ac) && pidof ac",
                        uid);
    if (r.status == 125)
        GTEST_SKIP() << "no user namespaces for ordinary users on this machine";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 2), "0\n");
    EXPECT_GT(atoi(r.out.c_str() + 2), 1) << "pidof ac: " << r.out;
}

// A machine without user namespaces for ordinary users, made as a user namespace of our own
// whose limit of nested namespaces is 0, with an ordinary user inside.
TEST(SandboxLauncherWithoutNamespaces, AnswersSkipAndSaysWhy)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mapping an ordinary user into a namespace of our own needs root";
    int go[2], mapped[2], err[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(mapped), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char byte;
        if (unshare(CLONE_NEWUSER) != 0 || write(go[1], "u", 1) != 1 || read(mapped[0], &byte, 1) != 1)
            _exit(124);
        FILE *limit = fopen("/proc/sys/user/max_user_namespaces", "we");
        if (limit == nullptr || fputs("0\n", limit) < 0 || fclose(limit) != 0)
            _exit(124);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(124);
        dup2(err[1], 2);
        execl(SANDBOX_RUN, SANDBOX_RUN, "/bin/sh", "-c", "exit 0", nullptr);
        _exit(124);
    }
    close(err[1]);
    char byte;
    ASSERT_EQ(read(go[0], &byte, 1), 1);
    const std::string proc = "/proc/" + std::to_string(pid);
    for (const char *map : {"/uid_map", "/gid_map"}) {
        FILE *f = fopen((proc + map).c_str(), "we");
        ASSERT_NE(f, nullptr);
        fputs("0 0 65536\n", f);
        ASSERT_EQ(fclose(f), 0);
    }
    ASSERT_EQ(write(mapped[1], "m", 1), 1);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<size_t>(n));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 77) << message;
    EXPECT_NE(message.find("does not let this user make a user namespace"), std::string::npos) << message;
    for (int fd : {go[0], go[1], mapped[0], mapped[1], err[0]})
        close(fd);
}

TEST(StandIns, RefuseToRunOnTheMachine)
{
    // apheader without arguments would only print its usage: nothing to write anywhere.
    pid_t pid = fork();
    if (pid == 0) {
        if (freopen("/dev/null", "w", stderr) == nullptr)
            _exit(1);
        execl(SANDBOX_BIN "/apheader", "apheader", nullptr);
        _exit(1);
    }
    int status;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 126);
}

// The sandbox seen from the machine: these tests run outside it and only ever start
// sandbox-run; every path of the switch is touched from inside alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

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
        std::vector<char *> argv{const_cast<char *>(SANDBOX_RUN)};
        for (auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(SANDBOX_RUN, argv.data());
        _exit(124);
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

// Inside only: refuses to do anything unless PID 1 is the sandbox's init.
const std::string kGuard = "[ \"$(cat /proc/1/comm)\" = sandbox-init ] || exit 99; ";
// Inside: waits until a background sleep has started.
const std::string kUntilSleepRuns = "while ! pidof sleep >/dev/null; do :; done; ";

} // namespace

TEST(SandboxLauncher, PassesOnTheCommandsStatusAndStreams)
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

TEST(SandboxLauncher, PassesTermOnToTheCommand)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]), close(out[1]);
        execl(SANDBOX_RUN, SANDBOX_RUN, "/bin/sh", "-c", "echo up; exec sleep 600", nullptr);
        _exit(124);
    }
    close(out[1]);
    char up[3] = {};
    ASSERT_EQ(read(out[0], up, sizeof up), 3); // the command runs: the sandbox is set up
    close(out[0]);
    kill(pid, SIGTERM);
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

TEST(SandboxLauncher, LeavesNoFileAndNoProcessOnTheMachine)
{
    const std::string tag = "libcustom-sandbox-" + std::to_string(getpid());
    const std::string nap = std::to_string(86000 + getpid() % 100000); // ours alone among the machine's
    const std::vector<std::string> paths = {"/tmp/ac_exec", "/var/run/ac.pid", "/mnt/currentAC.pem",
                                            "/tmp/" + tag, "/mnt/" + tag, "/var/run/" + tag};
    std::vector<std::string> absent;
    for (auto &p : paths)
        if (!machine_has(p))
            absent.push_back(p);
    ASSERT_FALSE(absent.empty());

    // The stand-ins' suite starts and stops ac and wtp the way the library does.
    EXPECT_EQ(sandboxed({SANDBOX_SUITE, "--gtest_filter=StandIn.*"}).status, 0);
    // A controller left running, with a tag to find it by, and the switch's paths written.
    Result r = in_shell(kGuard + "cp /bin/ac /tmp/ && cp /etc/ac/defaultAC.pem /mnt/currentAC.pem && "
                        "touch /tmp/" + tag + " /mnt/" + tag + " /var/run/" + tag + " && "
                        "echo line > /tmp/ac_exec && (cd /tmp; ./ac --tag " + tag + " 1> /dev/null) || exit 1; "
                        "sleep " + nap + " & " + kUntilSleepRuns + "ls /tmp/ac_exec /var/run/ac.pid /mnt/currentAC.pem");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "/mnt/currentAC.pem\n/tmp/ac_exec\n/var/run/ac.pid\n");
    for (auto &p : absent)
        EXPECT_FALSE(machine_has(p)) << p;
    EXPECT_FALSE(machine_runs({"./ac", "--tag", tag}));
    EXPECT_FALSE(machine_runs({"sleep", nap}));
}

TEST(SandboxLauncher, KillallReachesOnlySandboxProcesses)
{
    pid_t mine = fork();
    if (mine == 0) {
        execl("/usr/bin/sleep", "sleep", "300", nullptr);
        _exit(1);
    }
    ASSERT_GT(mine, 0);
    const std::string cmdline = "/proc/" + std::to_string(mine) + "/cmdline";
    for (std::string text; text.rfind("sleep", 0) != 0;) { // until it is the machine's sleep
        FILE *f = fopen(cmdline.c_str(), "re");
        ASSERT_NE(f, nullptr);
        char buf[16] = {};
        text.assign(buf, fread(buf, 1, sizeof buf - 1, f));
        fclose(f);
    }
    Result r = in_shell(kGuard + "sleep 200 & " + kUntilSleepRuns + "killall -9 sleep; wait $!; [ $? = 137 ]");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(waitpid(mine, nullptr, WNOHANG), 0) << "the machine's sleep was killed";
    kill(mine, SIGKILL);
    waitpid(mine, nullptr, 0);
}

// A signal to process group 0 inside (a pid file holding 0, say) must stay inside. The
// launcher runs in a group with a witness process of the machine, away from the test itself.
TEST(SandboxLauncher, ProcessGroupSignalsStayInside)
{
    pid_t witness = fork();
    if (witness == 0) {
        setpgid(0, 0);
        execl("/usr/bin/sleep", "sleep", "300", nullptr);
        _exit(1);
    }
    ASSERT_GT(witness, 0);
    setpgid(witness, witness);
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
    EXPECT_EQ(waitpid(witness, nullptr, WNOHANG), 0) << "the machine's process was signalled";
    kill(witness, SIGKILL);
    waitpid(witness, nullptr, 0);
}

TEST(SandboxLauncher, MntCanBeBackedByACallersDirectory)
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

TEST(SandboxLauncher, WorksForAnOrdinaryUser)
{
    int uid = -1; // already an ordinary user: every other test covers it
    if (geteuid() == 0) {
        uid = 65534;
        if (access(SANDBOX_BIN, X_OK) != 0)
            GTEST_SKIP();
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

TEST(SandboxLauncher, StandInsRefuseToRunOnTheMachine)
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

// How the library starts programs, seen from the child: found on PATH before the fork, with no
// signal blocked or ignored and no descriptor beyond 0 to 2, whatever the calling thread
// blocks or ignores and whatever the host holds open; reaped; none at all while the host
// ignores SIGCHLD. And how a pid file is checked against /proc before a signal.
// exec_stub.h stands in for every program, so nothing runs on the machine.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "exec_stub.h"
#include "hostile.h"
#include "sal/shell.h"

namespace {

namespace shell = custom::shell;

std::vector<std::string> args_of(const exec_stub::Exec &e)
{
    return std::vector<std::string>(e.args, e.args + (e.argc < 4 ? e.argc : 4));
}

bool no_children_left()
{
    int status;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        exec_stub::begin();
        path_ = getenv("PATH") != nullptr ? getenv("PATH") : "";
        setenv("PATH", "/nonexistent:/bin", 1);
        ASSERT_TRUE(host_.enter());
    }

    void TearDown() override
    {
        host_.leave();
        setenv("PATH", path_.c_str(), 1);
    }

    hostile::Host host_; // the calling thread blocks and ignores signals, the host holds descriptors
    std::string path_;
};

// One way of starting a program, with what its child is to exec.
struct Way {
    const char *name;
    std::function<int()> start;
    int result; // when the program ends with status 3
    std::vector<std::string> args;
};

const char *const kArgv[] = {"sh", "-c", "exit", nullptr};

const Way kWays[] = {
    {"shell line", [] { return shell::run("echo one; echo two"); }, 3, {"sh", "-c", "echo one; echo two"}},
    {"argument list", [] { return shell::run_args(kArgv, shell::DISCARD); }, 3, {"sh", "-c", "exit"}},
    {"argument list to a scratch file",
     [] {
         int status = -1;
         const std::string scratch = "shell_test_scratch." + std::to_string(getpid());
         FILE *f = shell::run_to_scratch(kArgv, scratch.c_str(), &status, shell::DISCARD);
         if (f != nullptr)
             shell::close_scratch(f, scratch.c_str());
         return status;
     },
     3, {"sh", "-c", "exit"}},
    {"background", [] { return shell::start_args(kArgv); }, 0, {"sh", "-c", "exit"}},
};

class EachWay : public Programs, public ::testing::WithParamInterface<Way> {};

TEST_P(EachWay, ChildStartsCleanAndIsReaped)
{
    const Way &w = GetParam();
    exec_stub::g_status = 3;
    EXPECT_EQ(w.start(), w.result);
    ASSERT_TRUE(exec_stub::wait_for(1));
    const exec_stub::Exec &e = exec_stub::g_record->execs[0];
    EXPECT_STREQ(e.path, "/bin/sh") << "found on PATH, past a missing directory";
    EXPECT_EQ(args_of(e), w.args);
    EXPECT_EQ(e.blocked, 0u) << "signals blocked in the child";
    EXPECT_EQ(e.ignored, 0u) << "signals ignored in the child";
    EXPECT_EQ(e.openAbove2, 0) << "descriptors of the host in the child";
    EXPECT_EQ(exec_stub::count(), 1);
    EXPECT_TRUE(no_children_left());
}

INSTANTIATE_TEST_SUITE_P(, EachWay, ::testing::ValuesIn(kWays), RowName());

TEST_F(Programs, ProgramNotOnPathStartsNothing)
{
    const char *const argv[] = {"no-such-tool", nullptr};
    EXPECT_EQ(shell::run_args(argv), -1);
    EXPECT_EQ(shell::start_args(argv), -1);
    const char *const none[] = {nullptr};
    EXPECT_EQ(shell::run_args(none), -1);
    EXPECT_EQ(exec_stub::count(), 0);
    EXPECT_TRUE(no_children_left());
}

// SIG_IGN, or a handler with SA_NOCLDWAIT: the kernel reaps the children itself.
struct IgnoredChildren {
    const char *name;
    void (*handler)(int);
    int flags;
};
const IgnoredChildren kIgnoredChildren[] = {
    {"SIG_IGN", SIG_IGN, 0},
    {"SA_NOCLDWAIT", [](int) {}, SA_NOCLDWAIT},
};

class HostIgnoringChildren : public Programs, public ::testing::WithParamInterface<IgnoredChildren> {};

TEST_P(HostIgnoringChildren, NothingStarts)
{
    struct sigaction sa = {}, saved;
    sa.sa_handler = GetParam().handler;
    sa.sa_flags = GetParam().flags;
    sigaction(SIGCHLD, &sa, &saved);
    EXPECT_FALSE(shell::children_waitable());
    EXPECT_EQ(shell::run("true"), -1);
    EXPECT_EQ(shell::run_args(kArgv), -1);
    EXPECT_EQ(shell::start_args(kArgv), -1);
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_TRUE(shell::children_waitable());
    EXPECT_EQ(exec_stub::count(), 0);
}

INSTANTIATE_TEST_SUITE_P(, HostIgnoringChildren, ::testing::ValuesIn(kIgnoredChildren), RowName());

// ---- Pid files ----

class PidFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        child_ = fork();
        if (child_ == 0) {
            pause();
            _exit(0);
        }
        ASSERT_GT(child_, 0);
    }
    void TearDown() override
    {
        end_child();
        unlink(file_.c_str());
    }
    void end_child()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }
    void write(const std::string &text)
    {
        FILE *f = fopen(file_.c_str(), "we");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Dates the file's last write `seconds` back.
    void age(long seconds)
    {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    }
    int checked() { return shell::pid_file_process(file_.c_str()); }

    const std::string file_ = "shell_test.pid." + std::to_string(getpid());
    pid_t child_ = -1;
};

TEST_F(PidFile, NamesTheProcessThatRanWhenItWasWritten)
{
    write(std::to_string(child_) + "\n");
    EXPECT_EQ(checked(), child_);
    write(std::to_string(child_) + " and more\n"); // the leading number counts
    EXPECT_EQ(checked(), child_);
}

TEST_F(PidFile, NumberHandedOutAgainSinceTheWriteNamesNoProcess)
{
    write(std::to_string(child_) + "\n");
    age(60); // written a minute before the process with this number started
    EXPECT_EQ(checked(), -1);
}

TEST_F(PidFile, EndedProcessOrMissingFileNamesNone)
{
    write(std::to_string(child_) + "\n");
    end_child();
    EXPECT_EQ(checked(), -1);
    unlink(file_.c_str());
    EXPECT_EQ(checked(), -1);
}

TEST_F(PidFile, TextNamingNoSingleProcessNamesNone)
{
    // 0 and below name process groups; a number beyond int would wrap round to the child.
    for (std::string text : {std::string(), std::string("\n"), std::string("none\n"), std::string("0\n"),
                             std::string("-1\n"), std::string("-5\n"), std::to_string(child_ + (1LL << 32)) + "\n",
                             std::string("99999999999999999999\n")}) {
        write(text);
        EXPECT_EQ(checked(), -1) << text;
    }
}

} // namespace

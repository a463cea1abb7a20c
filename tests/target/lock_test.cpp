// Lock files, timer pid files and polld, with real processes inside the sandbox.
#include <csignal>
#include <string>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"
#include "cases.h"
#include "custom/sal.h"
#include "files.h"
#include "fixture.h"
#include "sandbox.h"

namespace {

using sandbox::Timer;

struct LockApi {
    const char *name;
    const char *file;
    uint32_t heldCode;
    uint32_t (*check)();
    uint32_t (*take)();
    uint32_t (*give)();
};

const LockApi kTraceroute = {"traceroute", "/tmp/traceroute_lock", 52, sal_sys_tracerouteLock_check,
                             sal_sys_tracerouteLock_take, sal_sys_tracerouteLock_give};
const LockApi kMigration = {"migration", "/tmp/migration_process_lock", 53, sal_sys_migrationLock_check,
                            sal_sys_migrationLock_take, sal_sys_migrationLock_give};
const LockApi kApManager = {"AP manager", "/tmp/ap_manager_process_lock", 54, sal_sys_apManagerLock_check,
                            sal_sys_apManagerLock_take, sal_sys_apManagerLock_give};
const LockApi kAllLocks[] = {kTraceroute, kMigration, kApManager};

// A lock given together with its timer process.
struct TimedLock {
    const char *name;
    const LockApi *lock;
    Timer timer;
};
const TimedLock kTimedLocks[] = {{"migration", &kMigration, Timer::Migration},
                                 {"AP manager", &kApManager, Timer::ApManager}};

const char *const kMigrationAction = "/tmp/_polld_act_migration_timer";

// Set by a SIGTERM to the test process itself: a give that signalled our process group.
volatile sig_atomic_t g_termed = 0;

class Locks : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(sandbox::fresh()); // also when the suite runs by hand in one sandbox
        struct sigaction sa = {};
        sa.sa_handler = [](int) { g_termed = 1; };
        sigaction(SIGTERM, &sa, &saved_term_);
        g_termed = 0;
    }
    void TearDown() override
    {
        for (long pid : started_)
            kill(pid, SIGKILL);
        sigaction(SIGTERM, &saved_term_, nullptr);
        HostTest::TearDown();
    }

    long start(Timer t)
    {
        long pid = sandbox::start_timer(t);
        EXPECT_GT(pid, 1);
        started_.push_back(pid);
        return pid;
    }
    long start_polld()
    {
        long pid = sandbox::start_daemon("polld");
        EXPECT_GT(pid, 1);
        started_.push_back(pid);
        return pid;
    }

    static bool termed_before_probe(const std::string &tool, long pid)
    {
        return sandbox::signalled_before_probe(tool, pid, "TERM");
    }

    // Runs give in a child that leads a process group of its own; its wait status.
    static int give_in_own_group(uint32_t (*give)())
    {
        pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            signal(SIGTERM, SIG_DFL);
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_UNBLOCK, &term, nullptr); // a signal to the group must end it
            _exit(give() == 0 ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        return status;
    }

    struct sigaction saved_term_ = {};
    std::vector<long> started_;
};

class EachLock : public Locks, public ::testing::WithParamInterface<LockApi> {};

TEST_P(EachLock, CheckFollowsTheLockFile)
{
    const LockApi &l = GetParam();
    EXPECT_EQ(l.check(), 0u);
    EXPECT_EQ(l.take(), 0u);
    EXPECT_TRUE(sandbox::exists(l.file));
    EXPECT_EQ(l.check(), l.heldCode);
    EXPECT_EQ(l.give(), 0u);
    EXPECT_FALSE(sandbox::exists(l.file));
    EXPECT_EQ(l.check(), 0u);
}

TEST_P(EachLock, TakingTwiceReturnsTheCreationResultEachTime)
{
    const LockApi &l = GetParam();
    EXPECT_EQ(l.take(), 0u);
    EXPECT_EQ(l.take(), 0u);
    EXPECT_EQ(l.check(), l.heldCode);
    l.give();

    simhost::fail_file_touch(l.file, 47);
    EXPECT_EQ(l.take(), 47u);
    EXPECT_EQ(l.take(), 47u);
    EXPECT_EQ(l.check(), 0u);
}

INSTANTIATE_TEST_SUITE_P(, EachLock, ::testing::ValuesIn(kAllLocks), RowName());

class EachTimedLock : public Locks, public ::testing::WithParamInterface<TimedLock> {};

TEST_P(EachTimedLock, GiveEndsTheTimerNamedInThePidFile)
{
    const TimedLock &t = GetParam();
    long pid = start(t.timer);
    ASSERT_TRUE(sandbox::write_file(sandbox::timer_pid_file(t.timer), std::to_string(pid) + "\n"));
    ASSERT_EQ(t.lock->take(), 0u);
    EXPECT_EQ(t.lock->give(), 0u);
    EXPECT_TRUE(sandbox::wait_events(sandbox::timer_name(t.timer), "exit"));
    auto signals = sandbox::events(sandbox::timer_name(t.timer), "signal");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].fields.at(0), "TERM");
    EXPECT_FALSE(sandbox::exists(sandbox::timer_pid_file(t.timer)));
    EXPECT_FALSE(sandbox::exists(t.lock->file));
}

// The timer ended and its number went to a process started after the pid file was written:
// that process is never signalled.
TEST_P(EachTimedLock, GiveSparesAProcessThatGotTheNumberLater)
{
    const TimedLock &t = GetParam();
    long later = start(t.timer);
    const std::string pidFile = sandbox::timer_pid_file(t.timer);
    ASSERT_TRUE(sandbox::write_file(pidFile, std::to_string(later) + "\n"));
    ASSERT_TRUE(sandbox::age(pidFile, 60));
    ASSERT_EQ(t.lock->take(), 0u);
    EXPECT_EQ(t.lock->give(), 0u);
    EXPECT_FALSE(sandbox::exists(pidFile));
    EXPECT_FALSE(sandbox::exists(t.lock->file));
    EXPECT_FALSE(termed_before_probe(sandbox::timer_name(t.timer), later));
    EXPECT_TRUE(sandbox::alive(later));
}

TEST_P(EachTimedLock, GiveWithoutPidFileOrLockFile)
{
    const TimedLock &t = GetParam();
    long pid = start(t.timer);
    unlink(sandbox::timer_pid_file(t.timer).c_str());
    ASSERT_EQ(t.lock->take(), 0u);
    EXPECT_EQ(t.lock->give(), 0u);
    EXPECT_FALSE(sandbox::exists(t.lock->file));
    EXPECT_FALSE(termed_before_probe(sandbox::timer_name(t.timer), pid));
    EXPECT_EQ(t.lock->give(), 0u); // already free
}

INSTANTIATE_TEST_SUITE_P(, EachTimedLock, ::testing::ValuesIn(kTimedLocks), RowName());

TEST_F(Locks, GiveWithoutLockFile)
{
    EXPECT_EQ(kTraceroute.give(), 0u); // rm complains; the result is still 0
}

// 0 and negative numbers name process groups (0: the caller's, -1: every process it may
// signal). A number beyond int names no process either: read as an int it would wrap round,
// 2^32 + the timer's pid to the timer itself.
struct PidFile {
    const char *name;
    std::string content;
    bool wraps = false; // content is the timer's pid + 2^32
};
const PidFile kPidFiles[] = {
    {"empty", ""},       {"line end only", "\n"}, {"no number", "none\n"}, {"zero", "0\n"},
    {"minus one", "-1\n"}, {"negative", "-5\n"},  {"wraps to the timer", "", true},
    {"beyond long", "99999999999999999999\n"},
};

class EachPidFile : public Locks, public ::testing::WithParamInterface<std::tuple<TimedLock, PidFile>> {};

// The give runs in a process group of its own, so that a signal to the caller's group
// cannot reach beyond it (process groups span the sandbox's bounds).
TEST_P(EachPidFile, PidFilesNamingNoSingleProcessSendNothing)
{
    const auto &[t, file] = GetParam();
    const std::string tool = sandbox::timer_name(t.timer);
    long pid = start(t.timer);
    const std::string content = file.wraps ? std::to_string(pid + (1LL << 32)) + "\n" : file.content;
    ASSERT_TRUE(sandbox::write_file(sandbox::timer_pid_file(t.timer), content));
    ASSERT_EQ(t.lock->take(), 0u);
    EXPECT_EQ(give_in_own_group(t.lock->give), 0) << "the give was signalled or failed";
    EXPECT_FALSE(sandbox::exists(sandbox::timer_pid_file(t.timer)));
    EXPECT_FALSE(sandbox::exists(t.lock->file));
    EXPECT_FALSE(termed_before_probe(tool, pid));
    EXPECT_EQ(g_termed, 0);
}

INSTANTIATE_TEST_SUITE_P(, EachPidFile,
                         ::testing::Combine(::testing::ValuesIn(kTimedLocks), ::testing::ValuesIn(kPidFiles)),
                         [](const auto &info) {
                             return case_name(std::string(std::get<0>(info.param).name) + " " +
                                              std::get<1>(info.param).name);
                         });

TEST_F(Locks, MigrationTakeLeavesTheActionFileAndWakesPolld)
{
    long polld = start_polld();
    EXPECT_EQ(kMigration.take(), 0u);
    EXPECT_TRUE(sandbox::exists(kMigration.file));
    EXPECT_TRUE(sandbox::exists(kMigrationAction));
    ASSERT_TRUE(sandbox::wait_events("polld", "signal"));
    EXPECT_EQ(sandbox::events("polld", "signal").at(0).fields.at(0), "USR1");

    // The action file stays after the give; polld is woken again by the next take,
    // also when the lock file cannot be made.
    EXPECT_EQ(kMigration.give(), 0u);
    EXPECT_TRUE(sandbox::exists(kMigrationAction));
    simhost::fail_file_touch(kMigration.file, 48);
    EXPECT_EQ(kMigration.take(), 48u);
    EXPECT_TRUE(sandbox::wait_events("polld", "signal", 2));
    EXPECT_TRUE(sandbox::alive(polld));
}

TEST_F(Locks, MigrationTakeWithoutPolld)
{
    ASSERT_FALSE(sandbox::ps_shows("polld"));
    uint32_t rc = 1;
    EXPECT_EQ(stderr_of([&] { rc = kMigration.take(); }), ""); // killall -q stays quiet
    EXPECT_EQ(rc, 0u);
    EXPECT_TRUE(sandbox::exists(kMigration.file));
    EXPECT_TRUE(sandbox::exists(kMigrationAction));

    unlink(kMigrationAction);
    simhost::fail_file_touch(kMigration.file, 49);
    EXPECT_EQ(kMigration.take(), 49u);
    EXPECT_TRUE(sandbox::exists(kMigrationAction));
}

} // namespace

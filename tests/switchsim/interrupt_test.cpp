// Keys and signals during a running "sim" command, inside the test's own sandbox: the
// controller never becomes ready, so the role switch would wait out its bound; interrupted,
// the library's waits are cut short and it takes its own failure path, which stops the
// controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "cases.h"
#include "sandbox.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

// The role switch's own bound, in seconds: a key that the simulator does not honour leaves
// the command waiting at least this long after a key sent at its first readiness probe
// (and then for the stop of the controller).
constexpr int kStartWaitMs = CUSTOM_APC_START_WAIT * 1000;

class Interrupt : public sandbox::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        ASSERT_TRUE(sandbox::set("ac", "ready_delay_ms", "3600000"));
    }
    // A state directory of the test's own: the tests may run at the same time.
    static std::vector<std::string> args()
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return {"--state", (fs::path(WORK_DIR) / ("interrupt-" + name)).string(), "--factory"};
    }
    // The simulator with the controller installed, at its prompt.
    static void install_controller(Terminal &t)
    {
        t.await("switch# ");
        t.send("sim call apc install controller\r");
        t.await("switch# ");
    }
};

// Ctrl-\ acts as Ctrl-C while a command runs.
struct Key {
    const char *name;
    const char *key;
};

const Key kKeys[] = {{"ctrl c", "\x03"}, {"ctrl backslash", "\x1c"}};

class InterruptKey : public Interrupt, public ::testing::WithParamInterface<Key> {};

TEST_P(InterruptKey, EndsARunningSimCommand)
{
    Terminal t(args());
    install_controller(t);
    t.send("sim call apc role controller\r");
    ASSERT_TRUE(sandbox::wait_events("wum", "argv")) << "the controller is not being waited for";
    t.send(GetParam().key);
    std::string shown = t.await("switch# ", kStartWaitMs);
    EXPECT_NE(shown.find("sal_apc_enable_set: result"), std::string::npos) << shown;
    EXPECT_NE(shown.find("% Interrupted.\r\n"), std::string::npos) << shown;
    EXPECT_TRUE(sandbox::wait_events("ac", "signal")) << "the half-started controller was left running";
    t.send("show banner motd\r"); // the session goes on
    t.await("switch# ");
    t.send("exit\r");
    EXPECT_EQ(t.wait_exit(), 1); // the interrupted line failed
}

INSTANTIATE_TEST_SUITE_P(, InterruptKey, ::testing::ValuesIn(kKeys), RowName());

// While a command runs, Ctrl-Z sends no signal: the programs it runs start with the default
// signals and would stop, and the command with them. (The key stops the programs of a
// process group that is not orphaned, as inside the sandbox or under a shell; the test's own
// is orphaned, so the test looks at the terminal's modes.)
TEST_F(Interrupt, CtrlZSuspendsNoProgramOfACommand)
{
    Terminal t(args());
    install_controller(t);
    t.send("sim call apc role controller\r");
    ASSERT_TRUE(sandbox::wait_events("wum", "argv")) << "the controller is not being waited for";
    termios running = t.modes();
    EXPECT_EQ(running.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_NE(running.c_lflag & ISIG, 0u) << "Ctrl-C and Ctrl-\\ still interrupt";
    t.send("\x03");
    t.await("% Interrupted.");
    t.await("switch# ");
}

// SIGTERM ends the simulator during a command: one whose waits it cuts short, and one that
// waits on a program that never ends (the readiness probe here), which it leaves behind.
struct Hang {
    const char *name;
    const char *probe;   // what /tmp/wum becomes; empty: the stand-in
    const char *waiting; // what ps shows once the command waits
};

const Hang kHangs[] = {
    {"waiting for the controller", "", "./ac "},
    {"waiting for a program that never ends", "#!/bin/sh\nexec sleep 3600\n", "sleep 3600"},
};

class InterruptTerm : public Interrupt, public ::testing::WithParamInterface<Hang> {};

TEST_P(InterruptTerm, EndsTheSimulatorInTheMiddleOfACommand)
{
    Terminal t(args());
    install_controller(t);
    if (*GetParam().probe != '\0') {
        ASSERT_TRUE(sandbox::write_file("/tmp/wum", GetParam().probe));
        ASSERT_EQ(chmod("/tmp/wum", 0755), 0);
    }
    t.send("sim call apc role controller\r");
    ASSERT_TRUE(sandbox::eventually([&] { return sandbox::ps_shows(GetParam().waiting); }));
    kill(t.pid(), SIGTERM);
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    termios after = t.modes();
    EXPECT_EQ(after.c_lflag, t.modes_at_start().c_lflag);
    EXPECT_EQ(after.c_iflag, t.modes_at_start().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(, InterruptTerm, ::testing::ValuesIn(kHangs), RowName());

} // namespace

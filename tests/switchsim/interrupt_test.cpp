// Ctrl-C during a running "sim" command, inside the test's own sandbox: the controller never
// becomes ready, so the role switch would wait out its bound; interrupted, the library's
// waits are cut short and it takes its own failure path, which stops the controller.
#include <gtest/gtest.h>

#include <filesystem>

#include "sandbox.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

class Interrupt : public sandbox::SandboxTest {};

TEST_F(Interrupt, CtrlCEndsARunningSimCommand)
{
    ASSERT_TRUE(sandbox::set("ac", "ready_delay_ms", "3600000"));
    fs::path state = fs::path(WORK_DIR) / "interrupt-state";
    Terminal t({"--state", state.string(), "--factory"});
    t.await("switch# ");
    t.send("sim call apc install controller\r");
    t.await("switch# ");
    t.send("sim call apc role controller\r");
    // Ctrl-C while the library waits for the controller: its probes run.
    ASSERT_TRUE(sandbox::wait_events("wum", "argv", 2)) << "the controller is not being waited for";
    t.send("\x03");
    std::string shown = t.await("switch# ");
    EXPECT_NE(shown.find("sal_apc_enable_set: result"), std::string::npos) << shown;
    EXPECT_NE(shown.find("% Interrupted.\r\n"), std::string::npos) << shown;
    EXPECT_TRUE(sandbox::wait_events("ac", "signal")) << "the half-started controller was left running";
    t.send("show banner motd\r"); // the session goes on
    t.await("switch# ");
    t.send("exit\r");
    EXPECT_EQ(t.wait_exit(), 1); // the interrupted line failed
}

} // namespace

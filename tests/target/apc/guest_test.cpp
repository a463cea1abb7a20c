// The library as the guest of a long-running management host (support/hostile.h): threads,
// a listening socket and a database file held open without close-on-exec, a calling thread
// that blocks SIGTERM and SIGHUP and ignores SIGPIPE and SIGHUP. The daemons and tools it
// starts get none of that and the controller stops on SIGTERM. A host that ignores SIGCHLD
// gets a clear result and nothing started.
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <string>
#include <vector>

#include "apc_support.h"
#include "hostile.h"
#include "log_services.h"

namespace {

using sandbox::exists;

// Signal sets as /proc/PID/status writes them: none, and SIGQUIT alone.
const std::string kNone = "0000000000000000";
const std::string kQuitOfTheShell = "0000000000000004";

// The open descriptors of a running process, in order.
std::string descriptors_of(long pid)
{
    std::vector<int> fds;
    DIR *dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr)
        return "?";
    while (const dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            fds.push_back(atoi(e->d_name));
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    std::string list;
    for (int fd : fds) {
        if (!list.empty())
            list += ' ';
        list += std::to_string(fd);
    }
    return list;
}

class HostileHost : public apc::Test {
protected:
    void SetUp() override
    {
        apc::Test::SetUp();
        ASSERT_TRUE(host_.enter("/tmp/host.db"));
    }
    void TearDown() override
    {
        host_.leave();
        apc::Test::TearDown();
    }

    hostile::Host host_;
};

TEST_F(HostileHost, DaemonsAndToolsStartCleanAndTheControllerStopsOnSigterm)
{
    apc::install();
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    long acPid = sandbox::pid_in("/var/run/ac.pid");
    EXPECT_EQ(descriptors_of(acPid), "0 1 2") << "the controller holds descriptors of the host";

    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u) << "the controller did not end on SIGTERM";
    EXPECT_FALSE(sandbox::alive(acPid));
    ASSERT_EQ(sandbox::events("ac", "signal").size(), 1u);
    EXPECT_EQ(sandbox::events("ac", "signal")[0].fields[0], "TERM");
    ASSERT_EQ(apc::starts("wtp"), 1u);
    EXPECT_EQ(descriptors_of(sandbox::events("wtp", "argv")[0].pid), "0 1 2");

    ASSERT_EQ(sal_apc_log_msg(1, "ap-01", 2, "%s", "joined"), 0u);
    ASSERT_TRUE(sandbox::wait_events("AddKorvoLog", "inherited"));

    // busybox sh ignores SIGQUIT itself and leaves it so for the command that it execs in its
    // own process, the last of a line (the daemons'): that is the shell's doing, not the host's.
    const struct {
        const char *tool;
        const std::string ignored;
    } kStarts[] = {{"ac", kQuitOfTheShell}, {"wtp", kQuitOfTheShell}, {"wum", kNone}, {"AddKorvoLog", kNone}};
    for (const auto &expected : kStarts) {
        SCOPED_TRACE(expected.tool);
        auto starts = sandbox::inherited(expected.tool);
        EXPECT_FALSE(starts.empty());
        for (const sandbox::Inherited &s : starts) {
            EXPECT_EQ(s.blocked, kNone);
            EXPECT_EQ(s.ignored, expected.ignored);
            EXPECT_EQ(s.descriptors, "0 1 2");
        }
    }
}

// What the stand-ins record is what a start passes on: a program started without the
// library's care, by posix_spawn from this host, shows the host's signals and descriptors.
TEST_F(HostileHost, StandInsSeeWhatAStartPassesOn)
{
    ASSERT_EQ(sandbox::run({"/bin/apc"}), 0);
    auto starts = sandbox::inherited("apc");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].blocked, kNone);
    EXPECT_NE(starts[0].ignored, kNone);
    EXPECT_NE(starts[0].descriptors, "0 1 2");
}

TEST_F(HostileHost, HostIgnoringSigchldGetsAClearResultAndNothingStarts)
{
    struct sigaction ign = {}, saved;
    ign.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ign, &saved);
    const uint32_t host = CUSTOM_E_HOST_SIGCHLD;
    ASSERT_EQ(sal_sys_tracerouteLock_take(), 0u);
    sandbox::write_file("/mnt/currentAC.pem", "certificate");
    uint32_t role = 7;
    int32_t days = 5;
    uint32_t invalid = 5;

    EXPECT_EQ(sal_apc_wtp_init(), host);
    EXPECT_EQ(sal_apc_ac_init(), host);
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), host);
    EXPECT_EQ(sal_apc_enable_get(&role), host);
    EXPECT_EQ(_sal_wtp_is_running(), 0u);
    EXPECT_EQ(sal_apc_log_msg(1, "t", 2, "m"), host);
    EXPECT_EQ(sal_korvo_restore_defaults(), host);
    EXPECT_EQ(sal_sys_tracerouteLock_give(), host);
    EXPECT_EQ(sal_apc_GetCertValidDays(&days, &invalid), 0u);
    Line bundle{{"apcdbgfile"}, {}};
    Line magic{{"ignore", "magic"}, {}};
    EXPECT_EQ(bundle.run(cmd_custom_apc_debug_file), host);
    EXPECT_EQ(magic.run(cmd_custom_hidden_ignore_magic), host);
    sigaction(SIGCHLD, &saved, nullptr);

    EXPECT_EQ(role, 7u);
    EXPECT_EQ(days, 5);
    EXPECT_TRUE(exists("/tmp/traceroute_lock")) << "the lock was not given";
    EXPECT_TRUE(exists("/mnt/currentAC.pem"));
    EXPECT_FALSE(exists("/tmp/ac"));
    EXPECT_FALSE(exists("/tmp/pass_magic"));
    for (const char *tool : {"ac", "wtp", "wum", "AddKorvoLog"})
        EXPECT_TRUE(sandbox::events(tool).empty()) << tool;
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_TRUE(simhost::log_calls().empty());
    EXPECT_EQ(sandbox::console(), "");
}

} // namespace

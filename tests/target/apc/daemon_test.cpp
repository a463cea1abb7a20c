// Installing the controller and the agent, the role switch between them and its waits,
// the running tests and the role query, run against the stand-in daemons.
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apc_support.h"
#include "cases.h"

namespace {

using sandbox::exists;
using sandbox::read_file;
using sandbox::write_file;

// The name starts with its capital part: "WTP.pem" gives /mnt/wtp_cert/currentWTP.pem. The factory
// files differ only in having "default" in place of "current".
std::string agent_current(const std::string &name) { return "/mnt/wtp_cert/current" + name; }

// ---- Installation ----

using Install = apc::Test;

// The order matters: the flags of each AgentSet row are matched to these names by index.
const std::vector<std::string> kAgentNames = {"WTP.pem", "WTPRoot.pem", "WTPKey.pem"};

struct AgentSet {
    const char *name;
    std::vector<bool> present; // of kAgentNames
};

// The three files belong together, so only the last row keeps the operator's files. In the others
// one missing file is enough to replace the two that are there.
const AgentSet kAgentSets[] = {
    {"none present", {false, false, false}}, {"certificate missing", {false, true, true}},
    {"root missing", {true, false, true}},   {"key missing", {true, true, false}},
    {"all present", {true, true, true}},
};

class InstallAgent : public Install, public ::testing::WithParamInterface<AgentSet> {};

TEST_P(InstallAgent, AgentRefreshesDefaultsAndReplacesAnIncompleteSet)
{
    const AgentSet &c = GetParam();
    sandbox::shell("mkdir -p /mnt/wtp_cert");
    // The old default must be overwritten even when the current set is complete and stays.
    write_file("/mnt/wtp_cert/defaultWTP.pem", "stale default");
    // The operator's text differs from the factory content, so reading a file back tells whether
    // it was kept or replaced.
    for (size_t i = 0; i < kAgentNames.size(); ++i)
        if (c.present[i])
            write_file(agent_current(kAgentNames[i]), "operator's " + kAgentNames[i]);

    EXPECT_EQ(sal_apc_wtp_init(), 0u);

    EXPECT_TRUE(exists("/tmp/wtp"));
    for (const std::string &n : kAgentNames)
        EXPECT_EQ(read_file("/mnt/wtp_cert/default" + n), read_file("/etc/wtp/default" + n)) << n;
    bool complete = c.present == std::vector<bool>{true, true, true};
    for (const std::string &n : kAgentNames) {
        std::string expected = complete ? "operator's " + n : read_file("/etc/wtp/default" + n);
        EXPECT_EQ(read_file(agent_current(n)), expected) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(, InstallAgent, ::testing::ValuesIn(kAgentSets), RowName());

// Starts without any current file, so those must be made from the factory copies, while the stale
// statistics and default certificate must give way to them.
TEST_F(Install, ControllerCopiesProgramsDatabaseAndFactoryFiles)
{
    write_file("/tmp/statistic.db", "last run's statistics");
    write_file("/mnt/defaultAC.pem", "stale default");
    EXPECT_EQ(sal_apc_ac_init(), 0u);

    for (const char *program : {"ac", "wum", "apc", "apcd", "ts"})
        EXPECT_EQ(read_file(std::string("/tmp/") + program), read_file(std::string("/bin/") + program)) << program;
    EXPECT_EQ(read_file("/tmp/statistic.db"), read_file("/etc/ac/statistic.db"));
    for (const char *f : {"defaultAC.pem", "defaultACKey.pem", "defaultRoot.pem", "defaultWTPKey.pem",
                          "X509v3_CAPWAP.cnf"})
        EXPECT_EQ(read_file(std::string("/mnt/") + f), read_file(std::string("/etc/ac/") + f)) << f;
    EXPECT_EQ(read_file("/mnt/currentAC.pem"), read_file("/etc/ac/defaultAC.pem"));
    EXPECT_EQ(read_file("/mnt/newWTP.pem"), read_file("/etc/ac/newWTP.pem"));
    EXPECT_TRUE(exists("/mnt/floor"));
    EXPECT_TRUE(exists("/mnt/cpl_logo"));
    EXPECT_FALSE(exists("/tmp/logo_check"));
}

// The controller's own three and the agent key pair kept for it are separate groups:
// current file and the factory file it is made from.
using Group = std::vector<std::pair<std::string, std::string>>;
// The first name is looked for in /mnt, the second in /etc/ac. A gap in one group must not reset
// the other.
const Group kControllerGroup = {{"currentAC.pem", "defaultAC.pem"},
                                 {"currentACKey.pem", "defaultACKey.pem"},
                                 {"currentRoot.pem", "defaultRoot.pem"}};
const Group kAgentGroup = {{"currentWTPKey.pem", "defaultWTPKey.pem"}, {"newWTP.pem", "newWTP.pem"}};

// The two flags say which group is expected to come back from the factory files.
struct MissingFile {
    const char *name; // the missing file, "none" for none
    bool controllerReset;
    bool agentReset;
};

const MissingFile kMissingFiles[] = {
    {"none", false, false},
    {"currentAC.pem", true, false},
    {"currentACKey.pem", true, false},
    {"currentRoot.pem", true, false},
    {"currentWTPKey.pem", false, true},
    {"newWTP.pem", false, true},
};

class InstallController : public Install, public ::testing::WithParamInterface<MissingFile> {};

TEST_P(InstallController, ControllerReplacesEachIncompleteGroupAlone)
{
    const MissingFile &c = GetParam();
    // All five files are written first and one is then removed, so exactly one group is
    // incomplete. For the row "none" the unlink finds no such file and changes nothing.
    for (const Group &group : {kControllerGroup, kAgentGroup})
        for (const auto &[current, source] : group)
            write_file("/mnt/" + current, "operator's " + current);
    unlink((std::string("/mnt/") + c.name).c_str());

    EXPECT_EQ(sal_apc_ac_init(), 0u);

    // With currentACKey.pem missing, all three controller files must be factory copies, since a
    // kept certificate would not match a new key, while the agent pair keeps the operator's text.
    for (const auto &[current, source] : kControllerGroup)
        EXPECT_EQ(read_file("/mnt/" + current),
                  c.controllerReset ? read_file("/etc/ac/" + source) : "operator's " + current);
    for (const auto &[current, source] : kAgentGroup)
        EXPECT_EQ(read_file("/mnt/" + current), c.agentReset ? read_file("/etc/ac/" + source) : "operator's " + current);
}

INSTANTIATE_TEST_SUITE_P(, InstallController, ::testing::ValuesIn(kMissingFiles), RowName());

struct LogoDirectory {
    const char *name; // its one entry, "empty" for none
    bool copied;
};

// A hidden entry is enough to make the directory count as used, so a plain listing without dot
// files would not be a sufficient test for emptiness.
const LogoDirectory kLogoDirectories[] = {{"empty", true}, {".hidden", false}, {"own-logo.png", false}};

class InstallLogo : public Install, public ::testing::WithParamInterface<LogoDirectory> {};

TEST_P(InstallLogo, DefaultLogoGoesOnlyIntoAnEmptyDirectory)
{
    const LogoDirectory &c = GetParam();
    const std::string logo = "/mnt/cpl_logo/ovt-logo.png";
    sandbox::shell("mkdir -p /mnt/cpl_logo");
    if (c.copied == false)
        write_file(std::string("/mnt/cpl_logo/") + c.name, "x");
    EXPECT_EQ(sal_apc_ac_init(), 0u);
    EXPECT_EQ(exists(logo), c.copied);
    if (c.copied) {
        EXPECT_EQ(read_file(logo), read_file("/home/web/js/ovt-logo.png"));
    }
    // The scratch file must be gone on both paths, whether the logo was copied or not.
    EXPECT_FALSE(exists("/tmp/logo_check"));
}

INSTANTIATE_TEST_SUITE_P(, InstallLogo, ::testing::ValuesIn(kLogoDirectories), RowName());

// ---- Role switch ----

class RoleSwitch : public apc::Test {
protected:
    // The base set-up empties the sandbox, so the daemons can only be installed after it.
    void SetUp() override
    {
        apc::Test::SetUp();
        apc::install();
    }

    uint32_t role()
    {
        // 7 is neither role, so a query that succeeds without writing its output is noticed by the
        // callers' comparisons.
        uint32_t r = 7;
        EXPECT_EQ(sal_apc_enable_get(&r), 0u);
        return r;
    }

    // The expected words of the agent's command line. The last two are there only when a
    // controller line could be kept in /tmp/ac_exec for the agent to read.
    static std::vector<std::string> agent_words(int debug, bool acExec)
    {
        std::vector<std::string> w = {"./wtp", "--cert_dir", "/mnt/wtp_cert", "--dlog", std::to_string(debug)};
        if (acExec)
            w.insert(w.end(), {"--ac_exec_file", "/tmp/ac_exec"});
        return w;
    }
};

// Follows the request list through three switches. Starting the controller adds 1; each later
// switch adds 0 for the daemon that stops and 1 for the one that starts, giving 1, 0, 1 and then
// 1, 0, 1, 0, 1.
TEST_F(RoleSwitch, BothDirectionsStopFirstAndFollowWithPacketToCpu)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_TRUE(sandbox::ps_shows("./ac"));
    EXPECT_FALSE(sandbox::ps_shows("./wtp"));
    EXPECT_EQ(role(), 1u);
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(exists("/tmp/ac_ready"));
    // Taken before the switch, so that the very process started here can be checked afterwards.
    long acPid = sandbox::pid_in("/var/run/ac.pid");

    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_FALSE(sandbox::alive(acPid));
    auto signals = sandbox::events("ac", "signal");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].fields, std::vector<std::string>{"TERM"});
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
    EXPECT_EQ(role(), 0u);
    EXPECT_EQ(_sal_wtp_is_running(), 1u);
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1, 0, 1}));

    // Back again: the agent is killed at once, not asked to end.
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_FALSE(sandbox::ps_shows("./wtp"));
    EXPECT_TRUE(sandbox::events("wtp", "signal").empty());
    EXPECT_EQ(role(), 1u);
    EXPECT_EQ(_sal_wtp_is_running(), 0u);
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(apc::starts("ac"), 2u);
    EXPECT_EQ(apc::starts("wtp"), 1u);
}

// A switch to the role already held must not touch the driver or start a second daemon, but for
// the controller it still writes a missing /tmp/ac_exec again.
TEST_F(RoleSwitch, RepeatedSwitchStartsNothingButKeepsTheControllerLine)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    simhost::clear_driver_log();
    unlink("/tmp/ac_exec");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_EQ(apc::starts("ac"), 1u);
    EXPECT_EQ(read_file("/tmp/ac_exec"), apc::controller_line(0));

    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    simhost::clear_driver_log();
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_EQ(apc::starts("wtp"), 1u);
    // The single signal comes from the first change to the agent; the repeated one must not send
    // another.
    EXPECT_EQ(sandbox::events("ac", "signal").size(), 1u);
}

// With /tmp/web_dbg (1) or without it (0).
class RoleSwitchDebug : public RoleSwitch, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        // The marker is written after the base set-up, which would otherwise clear it away with
        // the rest of the sandbox.
        RoleSwitch::SetUp();
        if (GetParam() == 1)
            write_file("/tmp/web_dbg", "");
    }
};

// With debug 1 the controller gets --dlog 1 and --wtp_dlog 1, while --no_swh and
// --conceal_ap_reboot become 0; with debug 0 these values are reversed. The agent follows with the
// same --dlog value.
TEST_P(RoleSwitchDebug, DebugSwitchAndControllerLineShapeBothCommandLines)
{
    const int debug = GetParam();
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    std::string line = apc::controller_line(debug);
    EXPECT_EQ(read_file("/tmp/ac_exec"), line);
    ASSERT_EQ(apc::starts("ac"), 1u);
    EXPECT_EQ(sandbox::invocations("ac")[0], apc::words_after_cd(line));
    EXPECT_EQ(sandbox::events("ac", "cwd")[0].fields[0], "/tmp");

    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    ASSERT_EQ(apc::starts("wtp"), 1u);
    EXPECT_EQ(sandbox::invocations("wtp")[0], agent_words(debug, true));
    // The event holds what the agent found in the file, which shows that the line was complete by
    // the time the agent started.
    auto handed = sandbox::events("wtp", "ac_exec");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].fields[0], line);
}

// Switching straight to the agent also tries to keep the controller line. When that fails the
// switch still succeeds, and only the two --ac_exec_file words are left out.
TEST_P(RoleSwitchDebug, AgentGoesWithoutControllerLineWhenNoneCanBeKept)
{
    // A dangling link at /tmp/ac_exec: the file does not exist and cannot be created.
    ASSERT_EQ(symlink("/tmp/none/ac_exec", "/tmp/ac_exec"), 0);
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    ASSERT_EQ(apc::starts("wtp"), 1u);
    EXPECT_EQ(sandbox::invocations("wtp")[0], agent_words(GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(, RoleSwitchDebug, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param == 1 ? "WithWebDbg" : "WithoutWebDbg"; });

// The file only informs the agent: the operator's text in it survives both switches, while the
// controller itself is started with the built-in line.
TEST_F(RoleSwitch, AnExistingControllerLineIsNeverRewritten)
{
    write_file("/tmp/ac_exec", "cd /tmp; ./ac --operator-line");
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_EQ(read_file("/tmp/ac_exec"), "cd /tmp; ./ac --operator-line");
    EXPECT_EQ(sandbox::invocations("ac")[0], apc::words_after_cd(apc::controller_line(0)));
}

TEST_F(RoleSwitch, StopsByNameWithoutPidFile)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    // The number must be read before the file is removed, as the test needs it to check that the
    // controller ended.
    long acPid = sandbox::pid_in("/var/run/ac.pid");
    unlink("/var/run/ac.pid");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_FALSE(sandbox::alive(acPid));
    EXPECT_EQ(sandbox::events("ac", "signal").size(), 1u);
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
}

TEST_F(RoleSwitch, StopsThroughThePidFileWhenPresent)
{
    // A second controller, started under another name, is spared: only the one the pid file
    // names gets the signal, where a stop by name would end both.
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    long acPid = sandbox::pid_in("/var/run/ac.pid");
    // Starting the second controller replaces the number in the pid file, so the first one's is
    // written back below. The inequality check makes sure that the file really changed hands.
    ASSERT_EQ(sandbox::run({"/bin/ac"}), 0);
    long other = sandbox::pid_in("/var/run/ac.pid");
    ASSERT_NE(other, acPid);
    write_file("/var/run/ac.pid", std::to_string(acPid) + "\n");

    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_FALSE(sandbox::alive(acPid));
    EXPECT_FALSE(sandbox::signalled_before_probe("ac", other, "TERM"));
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
}

TEST_F(RoleSwitch, NumberReusedSinceThePidFileWasWrittenIsNeverSignalled)
{
    // The pid file was written before the process that now has its number started: it is
    // left over from an earlier controller, and the stop goes by name.
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    long acPid = sandbox::pid_in("/var/run/ac.pid");
    // A timer process stands for the unrelated program that received the old number. Making the
    // pid file older than that process is what gives the leftover away; the number alone points to
    // a live process.
    long later = sandbox::start_timer(sandbox::Timer::Migration);
    ASSERT_GT(later, 0);
    write_file("/var/run/ac.pid", std::to_string(later) + "\n");
    ASSERT_TRUE(sandbox::age("/var/run/ac.pid", 60));

    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), 0u);
    EXPECT_FALSE(sandbox::alive(acPid));
    // The controller still gets its one TERM, by name, although the pid file points elsewhere.
    EXPECT_EQ(sandbox::events("ac", "signal").size(), 1u);
    EXPECT_FALSE(sandbox::signalled_before_probe("migrationtimer", later, "TERM"));
    EXPECT_TRUE(sandbox::alive(later));
    EXPECT_TRUE(sandbox::ps_shows("./wtp"));
    EXPECT_EQ(role(), 0u);
}

TEST_F(RoleSwitch, ControllerThatDoesNotEndKeepsTheAgentOff)
{
    // A delay of 600000 ms makes the controller sit on the TERM for ten minutes, so the wait for
    // its end runs out.
    sandbox::set("ac", "term_delay_ms", "600000");
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    simhost::clear_driver_log();

    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_AGENT), static_cast<uint32_t>(-1));
    EXPECT_EQ(sandbox::events("ac", "signal").size(), 1u);
    EXPECT_TRUE(sandbox::ps_shows("./ac"));
    EXPECT_FALSE(sandbox::ps_shows("./wtp"));
    EXPECT_EQ(apc::starts("wtp"), 0u);
    // The only request is the 0 made for the stop. No 1 follows, because the agent must not run
    // beside a controller that is still alive.
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{0}));
}

TEST_F(RoleSwitch, ControllerSlowToAnswerIsWaitedFor)
{
    static_assert(apc::kStartWait >= 2, "two probes held back must fit in the bound");
    // Two probes find the controller not ready and the third succeeds, hence three starts of the
    // probe tool. With one probe at once and one after each second, the third needs a bound of at
    // least 2.
    sandbox::set("wum", "unready_probes", "2");
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_EQ(sandbox::events("ac", "ready").size(), 1u);
    EXPECT_EQ(apc::starts("wum"), 3u);
    for (const auto &probe : sandbox::invocations("wum"))
        EXPECT_EQ(probe, (std::vector<std::string>{"/tmp/wum", "ac"}));
    EXPECT_FALSE(exists("/tmp/ac_ready"));
    EXPECT_EQ(simhost::pkt_to_cpu(), 1u);
}

TEST_F(RoleSwitch, ControllerGoneBeforeReadyTurnsPacketToCpuOff)
{
    sandbox::set("ac", "die_before_ready", "");
    // The controller lives for a short time before it dies, so the failure falls into the wait for
    // readiness and not into the launch.
    sandbox::set("ac", "ready_delay_ms", "300");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), static_cast<uint32_t>(-1));
    // The 1 was requested for the start, so the failure has to take it back with a 0.
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(simhost::pkt_to_cpu(), 0u);
    EXPECT_FALSE(sandbox::ps_shows("./ac"));
    EXPECT_EQ(role(), 0u);

    // Only the death is unset; the delay of 300 ms stays, and the second start has to wait through
    // it.
    sandbox::unset("ac", "die_before_ready");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_EQ(apc::starts("ac"), 2u);
    EXPECT_EQ(role(), 1u);
}

TEST_F(RoleSwitch, ControllerNeverReadyIsStoppedAtTheBound)
{
    sandbox::set("ac", "ready_delay_ms", "600000");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), static_cast<uint32_t>(-1));
    // One probe at once, then one after each second of the bound.
    EXPECT_EQ(apc::starts("wum"), static_cast<size_t>(apc::kStartWait + 1));
    // Reaching the bound ends like an early death, with 1 taken back by 0, but here the controller
    // is still alive and must also be sent TERM.
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1, 0}));
    auto signals = sandbox::events("ac", "signal");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].fields[0], "TERM");
    EXPECT_FALSE(sandbox::ps_shows("./ac"));

    // Nothing half-started is left for the next switch to mistake for a running controller.
    sandbox::unset("ac", "ready_delay_ms");
    // A leftover process would pass for a running controller and this switch would start nothing;
    // the count of 2 rules that out.
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_EQ(apc::starts("ac"), 2u);
    EXPECT_EQ(role(), 1u);
    EXPECT_EQ(simhost::pkt_to_cpu(), 1u);
}

TEST_F(RoleSwitch, ReadinessMarkOfAnEarlierRunIsNotTakenForTheNewController)
{
    // The mark is there before the switch, while the new controller dies before it can answer.
    // Success here could only come from trusting the old mark.
    write_file("/tmp/ac_ready", "ok\n");
    sandbox::set("ac", "die_before_ready", "");
    sandbox::set("ac", "ready_delay_ms", "300");
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), static_cast<uint32_t>(-1));
    // At least one probe must have run, so the old mark did not stand in for asking the
    // controller.
    EXPECT_GE(apc::starts("wum"), 1u);
    EXPECT_EQ(apc::pkt_to_cpu_requests(), (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(exists("/tmp/ac_ready"));
}

// ---- Running tests and role query ----

class ProcessList : public RoleSwitch {
protected:
    void TearDown() override
    {
        // The check for a started process is vital: kill with -1 would signal every process the
        // test may reach. The process is also reaped here, so that no zombie stays in the process
        // list.
        if (lookalike_ > 0) {
            kill(lookalike_, SIGKILL);
            waitpid(lookalike_, nullptr, 0);
        }
        RoleSwitch::TearDown();
    }

    // A process whose listed command line holds both daemon names but is neither daemon.
    void start_lookalike()
    {
        // The colon is the shell's no-op command, so the daemon names after it are never run and
        // only appear in the listed arguments. Having a command after sleep also keeps the shell
        // from replacing itself with sleep, which would lose that text.
        const char *argv[] = {"sh", "-c", "sleep 600; : ./wtp --cert_dir ./ac", nullptr};
        ASSERT_EQ(posix_spawnp(&lookalike_, "sh", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
        // The spawn can return before the new command line is listed, so the test waits until ps
        // shows it.
        ASSERT_TRUE(sandbox::eventually([] { return sandbox::ps_shows("./wtp --cert_dir ./ac"); }));
    }

    // Holds -1 until a look-alike is started, which tells the tear-down that there is nothing to
    // end.
    pid_t lookalike_ = -1;
};

// The one line is read in three ways: the role query ignores it, the agent's test counts it, and
// the controller's test counts it too. The switch therefore reports success without a start.
TEST_F(ProcessList, AgentLinesCountForTheControllerTestButNotForTheRoleQuery)
{
    start_lookalike();
    EXPECT_EQ(role(), 0u);
    EXPECT_EQ(_sal_wtp_is_running(), 1u);
    // The controller's running test takes the line for a running controller: nothing starts.
    EXPECT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    EXPECT_EQ(apc::starts("ac"), 0u);
}

// Covers the switch, the role query and the agent's running test, as each may write a copy of the
// process list. The names are searched by prefix because a process number follows it.
TEST_F(ProcessList, NoScratchCopiesAreLeft)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    role();
    _sal_wtp_is_running();
    std::string listing;
    sandbox::shell("ls -A /tmp", &listing);
    EXPECT_EQ(listing.find("wtpst."), std::string::npos) << listing;
    EXPECT_EQ(listing.find("acst."), std::string::npos) << listing;
}

TEST_F(ProcessList, UnreadableListReadsAsNothingRunning)
{
    ASSERT_EQ(sal_apc_enable_set(APC_ROLE_CONTROLLER), 0u);
    // The scratch names are taken by directories: ps cannot write its list.
    std::string pid = std::to_string(getpid());
    // The directories are made after the switch, which needs readable lists itself. They carry
    // this process's number because the library runs inside the test.
    ASSERT_EQ(sandbox::shell("mkdir /tmp/acst." + pid + " /tmp/wtpst." + pid), 0);
    // The controller is in fact running, so 0 here comes from the unreadable list and not from the
    // true state.
    EXPECT_EQ(role(), 0u);
    EXPECT_EQ(_sal_wtp_is_running(), 0u);
}

// ---- Upgrade markers ----

using Upgrade = apc::Test;

// Each marker is tried alone and removed before the next, so every one must be enough by itself.
// The closing query shows that the answer follows the files and is not remembered.
TEST_F(Upgrade, AnyMarkerMeansAnUpgradeIsUnderWay)
{
    EXPECT_EQ(sal_switch_upg_get(), 0u);
    for (const char *marker : {"/tmp/fwimg_process_lock", "/tmp/tmp_img_write_status", "/tmp/http_write2filename"}) {
        write_file(marker, "");
        EXPECT_EQ(sal_switch_upg_get(), 1u) << marker;
        unlink(marker);
    }
    EXPECT_EQ(sal_switch_upg_get(), 0u);
}

} // namespace

// The stand-in firmware programs, driven the way the library drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.h"
#include "sandbox.h"

using namespace sandbox;

namespace {

using Args = std::vector<std::string>;

// The shell splits this line into 32 words after the cd, counting ./ac as word 0. There is no
// space between 2000 and --wtp_trans_int, so the two reach the program as the single word 20, and
// a space added there would change both the count and the recorded words that the tests compare.
const std::string kAcLine =
    "cd /tmp; ./ac --max_wtp 50 --img_dir /tmp/apfw/ --db /tmp/apConfig.db --cert_dir /mnt/ "
    "--no_swh 1 --dlog 0 --wtp_dlog 0 --stats_int 120 --stats_poll_int 10 --wtp_packet_delay "
    "2000--wtp_trans_int 15 --trans_int 10 --max_trans 3 --timeout 90 --echo_int 10 "
    "--conceal_ap_reboot 1";

// Fixture for the programs that are started from /tmp. The command lines use ./ac and ./wtp after
// a cd, so the copies made in SetUp must exist before a test body runs.
class StandIn : public SandboxTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the copy already runs in the sandbox shell. A failed
        // copy is fatal here, and googletest then skips the test body.
        SandboxTest::SetUp();
        ASSERT_EQ(shell("cp /bin/ac /tmp/ && cp /bin/wum /tmp/ && cp /bin/wtp /tmp/"), 0);
    }
    // Starts the controller as the library does; its pid from /var/run/ac.pid.
    long start_ac()
    {
        // The line has no "&", so the shell returns only because ac puts itself in the background;
        // the pid is therefore read from its file and not taken from the shell. The check is
        // non-fatal because ASSERT macros need a function that returns void.
        EXPECT_EQ(shell(kAcLine + " 1> /dev/null"), 0);
        return pid_in("/var/run/ac.pid");
    }
    // Gives the exit status of wum's query: 0 once the controller is ready, non-zero while it is
    // starting or gone.
    static int probe() { return run({"/tmp/wum", "ac"}); }
};

using StandInWum = SandboxTest;
using StandInApheader = SandboxTest;
using StandInAddKorvoLog = SandboxTest;
using StandInHelpers = SandboxTest;
using StandInDaemons = SandboxTest;

} // namespace

TEST_F(StandIn, AcRunsInTheBackgroundUntilTerminated)
{
    long pid = start_ac();
    // Fatal, since the pid is used below to ask whether the process lives.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(alive(pid));
    EXPECT_TRUE(ps_shows(std::to_string(pid) + " root     ./ac --max_wtp 50 --img_dir"));
    EXPECT_EQ(probe(), 0); // ready at once by default

    auto argv = invocations("ac");
    ASSERT_EQ(argv.size(), 1u);
    EXPECT_EQ(argv[0].size(), 32u); // "2000--wtp_trans_int" stays one word
    EXPECT_EQ(argv[0][0], "./ac");
    EXPECT_EQ(argv[0][20], "2000--wtp_trans_int");
    EXPECT_EQ(events("ac", "cwd")[0].fields, Args{"/tmp"});

    // The backquotes are expanded by the shell, so this also proves that the pid file holds a
    // plain number that kill accepts. The default signal is TERM, as the event below confirms.
    ASSERT_EQ(shell("kill `cat /var/run/ac.pid`"), 0);
    // A signal is delivered asynchronously, so the end is polled for. The exit event and the
    // removed pid file are checked after it, when ac can no longer be half way through.
    EXPECT_TRUE(eventually([&] { return !alive(pid); }));
    EXPECT_FALSE(ps_shows("./ac"));
    EXPECT_EQ(events("ac", "signal")[0].fields, Args{"TERM"});
    EXPECT_EQ(events("ac", "exit")[0].fields, Args{"0"});
    EXPECT_FALSE(exists("/var/run/ac.pid"));
    EXPECT_NE(probe(), 0);
}

TEST_F(StandIn, AcBecomesReadyAfterTheSetDelay)
{
    set("ac", "ready_delay_ms", "600000");
    // The delay is ten minutes, so the next probe cannot meet a controller that became ready in
    // the meantime. start_ac returns regardless, because going into the background does not wait
    // for readiness.
    long slow = start_ac();
    EXPECT_NE(probe(), 0);
    EXPECT_TRUE(events("ac", "ready").empty());
    ASSERT_EQ(shell("killall ac"), 0);
    // The first controller must be gone before the second starts, or the probes below could be
    // answered by the wrong one.
    EXPECT_TRUE(eventually([&] { return !alive(slow); }));

    set("ac", "ready_delay_ms", "200");
    long pid = start_ac();
    EXPECT_TRUE(eventually([&] { return probe() == 0; }));
    // The first run ended before its delay was over and left no ready event, so the single one
    // here belongs to the second run, which the pid confirms.
    ASSERT_EQ(events("ac", "ready").size(), 1u);
    EXPECT_EQ(events("ac", "ready")[0].pid, pid);
}

TEST_F(StandIn, AcToldToDieEndsBeforeItIsReady)
{
    set("ac", "die_before_ready", "");
    // The start itself still succeeds and leaves a pid; the failure comes later, in the
    // background.
    long pid = start_ac();
    EXPECT_TRUE(eventually([&] { return !alive(pid); }));
    EXPECT_NE(probe(), 0);
    EXPECT_TRUE(events("ac", "ready").empty());
    // Status 1 tells this end from the one after TERM, which records 0.
    EXPECT_EQ(events("ac", "exit")[0].fields, Args{"1"});
    EXPECT_FALSE(ps_shows("./ac"));
}

TEST_F(StandIn, AcCanBeSlowToEndAndKilledOutright)
{
    set("ac", "term_delay_ms", "600000");
    long pid = start_ac();
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGTERM), 0);
    // Waiting for the record makes the next check meaningful: without it the process could be
    // alive merely because the signal had not arrived yet.
    ASSERT_TRUE(wait_events("ac", "signal"));
    EXPECT_TRUE(alive(pid)); // still ending
    EXPECT_TRUE(ps_shows("./ac"));

    // SIGKILL cannot be caught, so it cuts the ten-minute ending short and leaves no chance to
    // clean up.
    ASSERT_EQ(shell("killall -9 ac"), 0);
    EXPECT_TRUE(eventually([&] { return !alive(pid); }));
    EXPECT_TRUE(exists("/var/run/simtools/ac.ready")); // a stale mark ...
    EXPECT_NE(probe(), 0);                             // ... of a dead controller
}

TEST_F(StandIn, WtpReadsTheControllerLineAndDiesOnKillall)
{
    ASSERT_TRUE(write_file("/tmp/ac_exec", kAcLine));
    ASSERT_EQ(shell("cd /tmp; ./wtp --cert_dir /mnt/wtp_cert --dlog 1 --ac_exec_file /tmp/ac_exec 1> /dev/null"), 0);
    EXPECT_TRUE(ps_shows("./wtp --cert_dir /mnt/wtp_cert --dlog 1 --ac_exec_file /tmp/ac_exec"));
    // The controller line comes back as one field, unsplit, with the cd and the joined
    // "2000--wtp_trans_int" intact.
    EXPECT_EQ(events("wtp", "ac_exec")[0].fields, Args{kAcLine});
    // The pid comes from the argv event here, not from a pid file as with ac.
    long pid = events("wtp", "argv")[0].pid;

    ASSERT_EQ(shell("killall -9 wtp"), 0);
    EXPECT_TRUE(eventually([&] { return !alive(pid); }));
    EXPECT_FALSE(ps_shows("./wtp"));
    EXPECT_TRUE(events("wtp", "exit").empty()); // SIGKILL leaves no trace
}

TEST_F(StandIn, WtpRefusesUnknownOptions)
{
    EXPECT_EQ(shell("cd /tmp; ./wtp --cert_dir /mnt/wtp_cert --bogus 1 2>/dev/null"), 2);
    // An option that lacks its value is refused with the same status as an unknown one.
    EXPECT_EQ(shell("cd /tmp; ./wtp --cert_dir 2>/dev/null"), 2);
    EXPECT_FALSE(ps_shows("./wtp"));
    // A refused call leaves no argv event, whereas wum below records its call even when it answers
    // 2.
    EXPECT_TRUE(events("wtp", "argv").empty());
}

TEST_F(StandInWum, WtpflagPrintsTheSetCount)
{
    struct Case {
        const char *setting; // nullptr: not set
        const char *printed;
    };
    // The setting is printed unchanged and not read as a number: " -3 upgrades\n" keeps its
    // leading space and its words.
    for (Case c : {Case{nullptr, ""}, Case{"", ""}, Case{"7\n", "7\n"}, Case{" -3 upgrades\n", " -3 upgrades\n"}}) {
        if (c.setting != nullptr)
            set("wum", "wtpflag", c.setting);
        else
            unset("wum", "wtpflag");
        std::string out;
        EXPECT_EQ(shell("wum wtpflag --flag 2 2>/dev/null", &out), 0);
        EXPECT_EQ(out, c.printed);
    }
    EXPECT_EQ(run({"wum", "wtpflag", "--flag", "1"}), 2);
    EXPECT_EQ(run({"wum"}), 2);
    EXPECT_EQ(invocations("wum").back(), Args{"wum"});
}

struct ImageFile {
    const char *name;
    std::string file; // written as is
    int status;
    std::string printed;
};

// The first line has 15 bytes and the second 7, both counting the line end, which gives the 22
// used in the table. It must be defined before the table, whose initialiser reads it.
const std::string kTwoLines = "A,B-r1-1.0-2-m\nsecond\n";
// A good file is the magic, a space, a decimal length and a line end, then that many header bytes.
// "AP1-r1-1.0-2-m" has 14 bytes, so length 14 stops before its line end and 15 includes it.
// Anything else gives status 1 and prints nothing.
const ImageFile kImageFiles[] = {
    {"header without line end", "LCIMG1 14\nAP1-r1-1.0-2-m\npayload", 0, "AP1-r1-1.0-2-m"},
    {"header with its line end", "LCIMG1 15\nAP1-r1-1.0-2-m\npayload", 0, "AP1-r1-1.0-2-m\n"},
    {"header of two lines", "LCIMG1 22\n" + kTwoLines + "x", 0, kTwoLines},
    {"empty header", "LCIMG1 0\n", 0, ""},
    {"header longer than the file", "LCIMG1 99\nshort", 1, ""},
    {"no length", "LCIMG1 x\nAP1-r1", 1, ""},
    {"other magic", "LCIMG2 3\nabc", 1, ""},
    {"gzip data", "\x1f\x8b\x08 gzip data", 1, ""},
    {"empty file", "", 1, ""},
};

class StandInApheaderFile : public StandInApheader, public ::testing::WithParamInterface<ImageFile> {};

TEST_P(StandInApheaderFile, PrintsTheHeaderOfTestImagesOnly)
{
    const ImageFile &c = GetParam();
    ASSERT_TRUE(write_file("/tmp/image.bin", c.file));
    std::string out;
    EXPECT_EQ(run({"apheader", "-e", "/tmp/image.bin"}, &out), c.status);
    EXPECT_EQ(out, c.printed);
}

INSTANTIATE_TEST_SUITE_P(, StandInApheaderFile, ::testing::ValuesIn(kImageFiles), RowName());

TEST_F(StandInApheader, ReadsWhatTheTestsWriteAndRefusesBadUsage)
{
    // Ties the helper that writes images for other tests to the format that apheader reads.
    ASSERT_TRUE(write_test_image("/tmp/image.bin", "X-a-b-c-d-e-Y\n"));
    std::string out;
    EXPECT_EQ(run({"apheader", "-e", "/tmp/image.bin"}, &out), 0);
    EXPECT_EQ(out, "X-a-b-c-d-e-Y\n");
    // An unreadable file counts as a bad image, status 1; a call without -e is a usage error,
    // status 2.
    EXPECT_EQ(run({"apheader", "-e", "/tmp/missing.bin"}, &out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(run({"apheader", "/tmp/image.bin"}), 2);
}

TEST_F(StandInAddKorvoLog, RecordsItsArgumentsExactly)
{
    // The arguments are handed over as a list, so quotes, backquotes, line ends, a non-ASCII byte
    // and an empty last word must all come back as sent.
    const Args args = {"AddKorvoLog", "log", "-5", "a text; rm -rf / `x` $(y)", "0",
                       "line one\nline \"two\"\t\\ end \x01\xff", ""};
    ASSERT_EQ(run(args), 0);
    ASSERT_EQ(run({"AddKorvoLog", "log", "1", "t", "2", "second"}), 0);
    auto logged = invocations("AddKorvoLog");
    // The line end inside the first call's text must not split its record in two.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], args);
    EXPECT_EQ(logged[1].back(), "second");
}

TEST_F(StandInHelpers, ApcApcdTsOnlyRecordTheirCall)
{
    for (const char *tool : {"apc", "apcd", "ts"}) {
        std::string out;
        EXPECT_EQ(run({tool, "--any", "thing"}, &out), 0) << tool;
        EXPECT_EQ(out, "");
        EXPECT_EQ(invocations(tool), std::vector<Args>{Args({tool, "--any", "thing"})});
    }
}

TEST_F(StandInDaemons, PolldRecordsEachWakeUp)
{
    long pid = start_daemon("polld");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(shell("killall -q -SIGUSR1 polld"), 0);
    // Wait for the first record before sending again: ordinary signals do not queue, so two sent
    // close together could be merged and leave one event.
    ASSERT_TRUE(wait_events("polld", "signal", 1));
    ASSERT_EQ(shell("killall -q -SIGUSR1 polld"), 0);
    ASSERT_TRUE(wait_events("polld", "signal", 2));
    for (auto &e : events("polld", "signal"))
        EXPECT_EQ(e.fields, Args{"USR1"});
    EXPECT_TRUE(alive(pid));
    // killall answers 1 when no process matches; -q merely silences its message.
    EXPECT_EQ(shell("killall -q -SIGUSR1 nosuchdaemon"), 1);
}

class StandInTimer : public SandboxTest, public ::testing::WithParamInterface<Timer> {};

TEST_P(StandInTimer, TimersWaitForTermAndRecordIt)
{
    const Timer t = GetParam();
    long pid = start_timer(t);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(pid_in(timer_pid_file(t)), pid);
    EXPECT_TRUE(ps_shows(timer_name(t)));
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGTERM), 0);
    EXPECT_TRUE(eventually([&] { return !alive(pid); }));
    // The event is read after the process has ended, so it must have been written before the exit.
    EXPECT_EQ(events(timer_name(t), "signal")[0].fields, Args{"TERM"});
}

INSTANTIATE_TEST_SUITE_P(, StandInTimer, ::testing::Values(Timer::Migration, Timer::ApManager),
                         [](const auto &info) { return case_name(timer_name(info.param)); });

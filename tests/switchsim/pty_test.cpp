// switchsim on a real pseudo-terminal: the '?' and Tab keys, abbreviations, the --More--
// pager, a restart that keeps the written settings, Ctrl-Z, Ctrl-D, Ctrl-C and Ctrl-\, the
// ending signals, the history, recording a session.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "cases.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

class Pty : public ::testing::Test {
protected:
    fs::path state()
    {
        auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("pty-") + info->name();
        for (char &c : name)
            c = c == '/' ? '-' : c;
        return fs::path(WORK_DIR) / name;
    }
    // The demo switch on the test's state; fresh from the factory unless kept.
    std::vector<std::string> args(bool factory = true, std::vector<std::string> more = {})
    {
        std::vector<std::string> a = {"--state", state().string(), "--demo"};
        if (factory)
            a.emplace_back("--factory");
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

TEST_F(Pty, QuestionMarkListsAtOnceAndKeepsTheLine)
{
    Terminal t(args());
    t.await("switch# ");
    t.send("show ?");
    std::string listing = t.await("switch# show ");
    EXPECT_NE(listing.find("running-config  Current operating configuration"), std::string::npos) << listing;
    EXPECT_NE(listing.find("poe             Power Over Ethernet Configuration"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("mphidden"), std::string::npos);
    t.send("banner motd\r");
    t.await("switch# ");
}

TEST_F(Pty, QuestionMarkInsideQuotesIsText)
{
    Terminal t(args());
    t.await("switch# ");
    t.send("configure\r");
    t.await("switch(config)# ");
    t.send("banner motd \"Who are you?\"\r");
    t.await("switch(config)# ");
    t.send("do-end\r");
    t.await("% Unknown command.");
    t.send("end\rshow banner motd\r");
    t.await("Who are you?\r\n");
}

// Ctrl-\ does what Ctrl-C does, at the prompt and in the pager; neither ends the simulator.
struct InterruptKey {
    const char *name;
    const char *key;
    const char *mark; // what the prompt shows of it
};

const InterruptKey kInterruptKeys[] = {{"ctrl c", "\x03", "^C"}, {"ctrl backslash", "\x1c", "^\\"}};

class PtyKey : public Pty, public ::testing::WithParamInterface<InterruptKey> {};

TEST_P(PtyKey, DropsTheLineOnly)
{
    Terminal t(args());
    t.await("switch# ");
    t.send("configure\r");
    t.await("switch(config)# ");
    t.send("banner motd gone");
    t.await("gone");
    t.send(GetParam().key);
    t.await(GetParam().mark);
    t.await("switch(config)# ");
    t.send("do show banner motd\r");
    std::string shown = t.await("switch(config)# ");
    EXPECT_EQ(shown.find("gone"), std::string::npos) << shown;
}

TEST_F(Pty, TabCompletesKeywords)
{
    Terminal t(args());
    t.await("switch# ");
    // The completed line runs: "sh" became "show ", "ru" "running-config ".
    t.send("sh\tru\t\r");
    std::string config = t.await("!\r\nend\r\n");
    EXPECT_EQ(config.find("% "), std::string::npos) << config;
    // Several candidates: Tab lists them and keeps the line, which then still runs.
    t.send("show p\t");
    t.await("partition  poe");
    t.send("oe\r");
    t.await("PowerBudget");
}

TEST_F(Pty, AbbreviationsAndErrors)
{
    Terminal t(args());
    t.await("switch# ");
    t.send("conf t\r");
    t.await("switch(config)# ");
    t.send("int ge1-2\r");
    t.await("switch(config-if)# ");
    t.send("poe pri cr\r");
    t.await("switch(config-if)# ");
    t.send("poe lim 99\r");
    t.await("% Value out of range, expected <1-31>.");
    t.send("end\rsh run\r");
    std::string config = t.await("!\r\nend\r\n");
    EXPECT_NE(config.find("interface ge2\r\n poe priority critical"), std::string::npos) << config;
}

TEST_F(Pty, MoreStopsWithQ)
{
    Terminal t(args(), 24);
    t.await("switch# ");
    t.send("show poe\r");
    std::string page = t.await("--More--");
    EXPECT_NE(page.find("ge1 "), std::string::npos);
    EXPECT_EQ(page.find("ge48"), std::string::npos);
    t.send("q");
    std::string rest = t.await("switch# ");
    EXPECT_EQ(rest.find("ge48"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("% "), std::string::npos) << rest; // a stop is no failure
    // The next listing pages again from the top; space shows the next page, Enter one line.
    t.send("show poe\r");
    t.await("--More--");
    t.send("\r");
    std::string line = t.await("--More--");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    t.send(" ");
    t.await("--More--");
    t.send(" ");
    std::string end = t.await("switch# ");
    EXPECT_NE(end.find("ge48"), std::string::npos) << end;
}

TEST_F(Pty, RestartKeepsTheWrittenSettings)
{
    {
        Terminal t(args());
        t.await("switch# ");
        t.send("configure\r");
        t.send("banner motd \"Kept over a restart\"\r");
        t.send("interface ge3\r");
        t.send("poe limit 12\r");
        t.send("end\r");
        t.await("switch# ");
        t.send("write memory\r");
        t.await("[OK]");
        t.send("configure\r");
        t.send("banner motd \"Lost at the restart\"\r");
        t.send("end\r");
        t.send("exit\r");
        t.await("not saved with \"write memory\"; they are lost");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    Terminal t(args(false));
    t.await("Kept over a restart"); // the login banner
    t.await("switch# ");
    t.send("show running-config\r");
    std::string config = t.await("!\r\nend\r\n");
    EXPECT_NE(config.find("interface ge3\r\n poe limit 12\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("banner motd \"Kept over a restart\""), std::string::npos) << config;
}

// The configurations of the keys and signals below, inside the sandbox and outside.
const std::vector<std::string> kWhere[] = {{}, {"--no-sandbox"}};

class PtyWhere : public Pty, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(PtyWhere, CtrlZEndsTheConfigurationModesAndNeverSuspends)
{
    const std::vector<std::string> &where = GetParam();
    Terminal t(args(true, where));
    t.await("switch# ");
    t.send("configure\rinterface ge1\r");
    t.await("switch(config-if)# ");
    t.send("poe lim\x1a"); // the typed line is dropped, "end" runs
    t.await("poe lim^Z\r\nswitch# ");
    t.send("\x1a"); // exec mode: nothing happens
    t.send("configure\r");
    t.await("switch(config)# "); // Ctrl-Z at the prompt, not typed ahead while the line runs
    t.send("\x1a");
    t.await("^Z\r\nswitch# ");
    t.send("show running-config\r"); // still running, not stopped
    std::string config = t.await("end\r\n");
    EXPECT_EQ(config.find("poe lim"), std::string::npos) << config;
    t.send("exit\r");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A prompt shows once the editor has the terminal: a key sent as soon as it is seen is the
// editor's, not the line discipline's (which takes Ctrl-D for the end of a line).
TEST_F(Pty, CtrlDGoesUpOneLevelAndQuitsInExecMode)
{
    Terminal t(args());
    auto editing = [&t] { return (t.modes().c_lflag & (ICANON | ISIG)) == 0; };
    t.await("switch# ");
    t.send("configure\rinterface ge1\r");
    t.await("switch(config-if)# ");
    EXPECT_TRUE(editing());
    t.send("\x04");
    t.await("switch(config)# ");
    EXPECT_TRUE(editing());
    t.send("\x04");
    t.await("switch# ");
    t.send("show banner motd\r");
    t.await("switch# ");
    t.send("\x04");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_P(PtyKey, StopsAListingAsQDoes)
{
    Terminal t(args(), 24);
    t.await("switch# ");
    t.send("show poe\r");
    t.await("--More--");
    t.send(GetParam().key);
    std::string rest = t.await("switch# ");
    EXPECT_EQ(rest.find("ge48"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("% "), std::string::npos) << rest;
    // terminal length 0: no paging at all.
    t.send("terminal length 0\rshow poe\r");
    std::string all = t.await("ge48");
    EXPECT_EQ(all.find("--More--"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(, PtyKey, ::testing::ValuesIn(kInterruptKeys), RowName());

// SIGTERM and SIGHUP end the simulator at the prompt or in the pager: its status tells the
// signal, the terminal's modes are as before, no process of its sandbox is left.
struct EndingSignal {
    const char *name;
    int sig;
    const char *before; // keys sent first
    const char *shown;  // what to wait for
};

const EndingSignal kEndingSignals[] = {
    {"term at the prompt", SIGTERM, "", ""},
    {"hup in configuration mode", SIGHUP, "configure\r", "switch(config)# "},
    {"term in the pager", SIGTERM, "show poe\r", "--More--"},
};

class PtySignal : public Pty, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(PtySignal, EndingSignalsLeaveTheTerminalAsItWas)
{
    const EndingSignal &c = GetParam();
    Terminal t(args());
    const termios &before = t.modes_at_start();
    t.await("switch# ");
    t.send(c.before);
    t.await(c.shown);
    std::string children;
    std::ifstream(fs::path("/proc") / std::to_string(t.pid()) / "task" / std::to_string(t.pid()) / "children") >>
        children;
    pid_t init = static_cast<pid_t>(atol(children.c_str()));
    ASSERT_GT(init, 0) << "the sandbox's init";
    kill(t.pid(), c.sig);
    EXPECT_EQ(t.wait_exit(), 128 + c.sig);
    termios after = t.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VSUSP], before.c_cc[VSUSP]);
    EXPECT_EQ(kill(init, 0), -1) << "the sandbox outlived the simulator";
}

INSTANTIATE_TEST_SUITE_P(, PtySignal, ::testing::ValuesIn(kEndingSignals), RowName());

// A session reading a pipe, its output on the terminal: Ctrl-C ends it, Ctrl-Z does not
// stop it.
TEST_P(PtyWhere, PipeSessionOnATerminalEndsOnCtrlC)
{
    const std::vector<std::string> &where = GetParam();
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    Terminal t(args(true, where), 24, input[0]);
    close(input[0]);
    ASSERT_EQ(write(input[1], "show banner motd\n", 17), 17);
    t.await("switch# show banner motd\r\n");
    t.send("\x1a");
    t.await("^Z"); // the terminal took the key (and sent SIGTSTP)
    ASSERT_EQ(write(input[1], "show running-config\n", 20), 20);
    t.await("end\r\n");
    t.send("\x03");
    std::string rest;
    EXPECT_EQ(t.wait_exit(&rest), 130);
    EXPECT_NE(rest.find("% Interrupted."), std::string::npos) << "[" << rest << "]";
    close(input[1]);
}

INSTANTIATE_TEST_SUITE_P(, PtyWhere, ::testing::ValuesIn(kWhere), [](const auto &info) {
    return info.param.empty() ? std::string("InTheSandbox") : case_name(info.param[0]);
});

TEST_F(Pty, HistoryIsKeptFromSessionToSession)
{
    {
        Terminal t(args());
        t.await("switch# ");
        t.send("show banner motd\rshow running-config | include banner\rexit\r");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    Terminal t(args(false));
    t.await("switch# ");
    t.send("\x1b[A\x1b[A\r"); // up twice: the line before the "exit" of the session before
    t.await(" banner motd \"\"\r\n");
    t.send("show history\r");
    std::string listing = t.await("  show history\r\n");
    EXPECT_NE(listing.find("  show banner motd\r\n  show running-config | include banner\r\n  exit\r\n"
                           "  show running-config | include banner\r\n"),
              std::string::npos)
        << listing;
}

// An interactive session written with --record reads as pipe mode prints it (the keys as the
// lines they stand for), after a header with the switch's options, and replays with --check.
TEST_F(Pty, RecordedSessionReplays)
{
    fs::path transcript = state() / "session.txt";
    {
        Terminal t(args(true, {"--record", transcript.string()}));
        t.await("switch# ");
        t.send("configure\r");
        t.await("switch(config)# ");
        t.send("interface ge1\r");
        t.await("switch(config-if)# ");
        t.send("poe limit 9\r");
        t.await("switch(config-if)# "); // Ctrl-Z at the prompt: typed ahead, lines would be flushed
        t.send("\x1a");
        t.await("switch# ");
        t.send("show poe | include ge1 \rexit\r");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    std::stringstream text;
    text << std::ifstream(transcript).rdbuf();
    const std::string start = "# format: 2\n"
                              "# options: --demo\n"
                              "switch# configure\n"
                              "switch(config)# interface ge1\n"
                              "switch(config-if)# poe limit 9\n"
                              "switch(config-if)# end\n"
                              "switch# show poe | include ge1 \n"
                              "  ge1 ";
    EXPECT_EQ(text.str().substr(0, start.size()), start) << text.str();
    std::string check = "XDG_STATE_HOME='" + state().string() + "' '" + SWITCHSIM + "' --check '" +
                        transcript.string() + "' > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

} // namespace

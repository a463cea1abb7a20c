// switchsim on a real pseudo-terminal: the '?' and Tab keys, abbreviations, the --More--
// pager and a restart that keeps the written settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reading gives up after this long without the awaited text; a guard against a hang only.
constexpr int kPatienceMs = 20000;

// Owns one switchsim process and the controlling end of its terminal. Tests alternate send and
// await; output is consumed in order, so each await searches only what came after the previous
// match.
class Terminal {
public:
    Terminal(const fs::path &state, bool factory, unsigned short rows = 24)
    {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = 200;
        // In the child, standard input, output and error are all the new terminal; the parent gets
        // its other end in fd_.
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "vt100", 1);
            std::string dir = state.string();
            if (factory)
                execl(SWITCHSIM, SWITCHSIM, "--state", dir.c_str(), "--factory", "--demo", (char *)nullptr);
            else
                execl(SWITCHSIM, SWITCHSIM, "--state", dir.c_str(), "--demo", (char *)nullptr);
            // Reached only when execl fails. _exit ends the child at once, so that it does not go
            // on to run the tests as a second copy of the test program.
            _exit(127);
        }
    }
    ~Terminal()
    {
        // The pid is -1 after wait_exit or a failed fork, and kill with -1 would signal every
        // process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }

    // A fatal failure here returns from send alone; the calling test goes on to its next await.
    void send(const std::string &keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), (ssize_t)keys.size()); }

    // Reads until the output since the last call contains the text; returns that output.
    std::string await(const std::string &text)
    {
        // The buffer is searched before reading, so text that arrived together with an earlier
        // match is found without waiting. The time limit starts afresh with each chunk of output.
        while (seen_.find(text) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, kPatienceMs) <= 0)
                break;
            char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            // Once the child is gone, Linux reports an error rather than end of file on this end,
            // so both stop the loop.
            if (n <= 0)
                break;
            seen_.append(buf, static_cast<size_t>(n));
        }
        size_t at = seen_.find(text);
        EXPECT_NE(at, std::string::npos) << "waiting for \"" << text << "\" in:\n" << seen_;
        // Cuts just after the match and keeps the rest for the next call. With "ab# cd" buffered,
        // await("# ") returns "ab# " and leaves "cd". Without a match everything is returned and
        // dropped.
        std::string upto = at == std::string::npos ? seen_ : seen_.substr(0, at + text.size());
        seen_.erase(0, upto.size());
        return upto;
    }

    int wait_exit()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        // The process has been reaped and its number may be reused, so the destructor must not
        // signal or wait for it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string seen_;
};

class Pty : public ::testing::Test {
protected:
    // One directory per test name, so two Terminals in the same test share their saved state.
    fs::path state()
    {
        auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        return fs::path(WORK_DIR) / (std::string("pty-") + info->name());
    }
};

TEST_F(Pty, QuestionMarkListsAtOnceAndKeepsTheLine)
{
    Terminal t(state(), true);
    t.await("switch# ");
    t.send("show ?");
    // No Enter was sent: the prompt comes back with "show " already on the line and the '?' left
    // out.
    std::string listing = t.await("switch# show ");
    EXPECT_NE(listing.find("running-config  Current operating configuration"), std::string::npos) << listing;
    EXPECT_NE(listing.find("poe             Power Over Ethernet Configuration"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("mphidden"), std::string::npos);
    // Completes the kept text to "show banner motd"; typed on its own, this would be another
    // command.
    t.send("banner motd\r");
    t.await("switch# ");
}

TEST_F(Pty, QuestionMarkInsideQuotesIsText)
{
    Terminal t(state(), true);
    t.await("switch# ");
    t.send("configure\r");
    t.await("switch(config)# ");
    t.send("banner motd \"Who are you?\"\r");
    t.await("switch(config)# ");
    t.send("do-end\r");
    t.await("% Unknown command.");
    t.send("end\rshow banner motd\r");
    // The echo of the typed banner has a quote after the '?', so this text with its line end can
    // match only the printed banner.
    t.await("Who are you?\r\n");
}

TEST_F(Pty, CtrlCDropsTheLineOnly)
{
    Terminal t(state(), true);
    t.await("switch# ");
    t.send("configure\r");
    t.await("switch(config)# ");
    t.send("banner motd gone");
    // Consuming the echo first keeps it out of the text searched below, and shows that the line
    // had arrived before Ctrl-C.
    t.await("gone");
    t.send("\x03");
    t.await("switch(config)# ");
    t.send("do show banner motd\r");
    std::string shown = t.await("switch(config)# ");
    EXPECT_EQ(shown.find("gone"), std::string::npos) << shown;
}

TEST_F(Pty, TabCompletesKeywords)
{
    Terminal t(state(), true);
    t.await("switch# ");
    // The completed line runs: "sh" became "show ", "ru" "running-config ".
    t.send("sh\tru\t\r");
    std::string config = t.await("!\r\nend\r\n");
    EXPECT_EQ(config.find("% "), std::string::npos) << config;
    // Several candidates: Tab lists them and keeps the line, which then still runs.
    t.send("show p\t");
    t.await("partition  poe");
    // The line still holds "show p", so these two letters make it "show poe".
    t.send("oe\r");
    t.await("PowerBudget");
}

TEST_F(Pty, AbbreviationsAndErrors)
{
    Terminal t(state(), true);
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
    // Checks the last port of the range ge1-2, which shows that one command reached more than the
    // first port.
    EXPECT_NE(config.find("interface ge2\r\n poe priority critical"), std::string::npos) << config;
}

TEST_F(Pty, MoreStopsWithQ)
{
    Terminal t(state(), true, 24);
    t.await("switch# ");
    t.send("show poe\r");
    std::string page = t.await("--More--");
    // The trailing space keeps ge10 to ge19 from matching.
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
    // Enter moves on by one line, so exactly one line end lies between the two pager prompts.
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
        // The inner block ends this Terminal before the second one opens the same state directory.
        Terminal t(state(), true);
        t.await("switch# ");
        t.send("configure\r");
        t.send("banner motd \"Kept over a restart\"\r");
        t.send("interface ge3\r");
        t.send("poe limit 12\r");
        t.send("end\r");
        // The configuration prompts contain "switch(" and so do not match; this waits until all
        // the lines sent ahead have run and "end" has left configuration mode.
        t.await("switch# ");
        t.send("write memory\r");
        t.await("[OK]");
        // These changes come after the write, so the restart must bring back the earlier banner
        // and not this one.
        t.send("configure\r");
        t.send("banner motd \"Lost at the restart\"\r");
        t.send("end\r");
        t.send("exit\r");
        t.await("not saved with \"write memory\"; they are lost");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    // Started without --factory, so it loads what the first run wrote.
    Terminal t(state(), false);
    t.await("Kept over a restart"); // the login banner
    t.await("switch# ");
    t.send("show running-config\r");
    std::string config = t.await("!\r\nend\r\n");
    EXPECT_NE(config.find("interface ge3\r\n poe limit 12\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("banner motd \"Kept over a restart\""), std::string::npos) << config;
}

} // namespace

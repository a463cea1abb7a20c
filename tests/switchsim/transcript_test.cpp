// switchsim from scripts: transcripts recorded and checked (the golden transcripts under
// transcripts/ and the examples of sim/cli/examples/ are CTest cases of their own, see
// CMakeLists.txt), the options, -c and -f, copying a saved configuration in, exit statuses.
// SWITCHSIM_UPDATE_GOLDEN=1 records the golden files anew from their commands (not the
// examples, which carry comments between their commands and are kept up to date by hand).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A guard against a hang only: waiting for a state gives up after this long.
constexpr int kPatienceMs = 20000;
std::string slurp(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status;
    std::string output;
};

// A directory of the case's own under the build tree (the sandbox replaces /tmp).
fs::path work_dir(const std::string &name)
{
    fs::path work = fs::path(WORK_DIR) / name;
    fs::create_directories(work);
    return work;
}

// The running test's name, fit for a directory.
std::string test_name()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char &c : name)
        if (c == '/')
            c = '-';
    return name;
}

// Runs switchsim through the shell in the case's directory, with its standard input from the
// text given; the check's scratch switches live there too.
Outcome run_in(const fs::path &work, const std::string &args, const std::string &input = "")
{
    {
        std::ofstream(work / "input") << input;
    }
    std::string cmd = "cd '" + work.string() + "' && XDG_STATE_HOME='" + work.string() + "/xdg' '" + SWITCHSIM +
                      "' " + SWITCHSIM_OPTIONS + " " + args + " < input > output 2>&1";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work / "output")};
}

// Pipe mode on the input with the state directory of the named case.
Outcome run_switchsim(const std::string &name, const std::string &input, bool factory,
                      const std::string &options = "")
{
    return run_in(work_dir(name), options + (factory ? " --factory" : "") + " --state state", input);
}

// The running configuration that a "show running-config" line printed.
std::string running_config(const std::string &output)
{
    size_t start = output.find("# show running-config\n");
    if (start == std::string::npos)
        return {};
    start = output.find('\n', start) + 1;
    size_t end = output.find("\nend\n", start);
    return end == std::string::npos ? std::string() : output.substr(start, end + 5 - start);
}

// ---- transcripts ----

// The golden transcripts recorded anew from their commands, on request only.
TEST(Golden, RecordedAnewOnRequest)
{
    if (getenv("SWITCHSIM_UPDATE_GOLDEN") == nullptr)
        GTEST_SKIP() << "set SWITCHSIM_UPDATE_GOLDEN=1 to record the golden transcripts anew";
    static const std::regex prompt(R"(^switch(\([a-z-]+\))?# )");
    for (const auto &e : fs::directory_iterator(TRANSCRIPT_DIR)) {
        if (e.path().extension() != ".txt")
            continue;
        // The leading "# " lines describe the case; the recording brings its own header.
        std::ifstream in(e.path());
        std::string description, options, input, line;
        bool head = true;
        while (std::getline(in, line)) {
            head = head && line.rfind("#", 0) == 0;
            if (head && line.rfind("# options:", 0) == 0)
                options = line.substr(10);
            else if (head && line.rfind("# format:", 0) != 0)
                description += line + "\n";
            std::smatch m;
            if (!head && std::regex_search(line, m, prompt))
                input += line.substr(static_cast<size_t>(m.length(0))) + "\n";
        }
        fs::path work = work_dir("update-" + e.path().stem().string());
        Outcome r = run_in(work, options + " --factory --state state --record new.txt", input);
        ASSERT_NE(r.status, 2) << e.path() << "\n" << r.output;
        std::ofstream(e.path()) << description << slurp(work / "new.txt");
    }
}

// One output line changed: the check names its line with both texts, and fails.
TEST(Check, ReportsTheFirstDifferenceWithItsLine)
{
    fs::path work = work_dir("check-difference");
    std::ofstream(work / "changed.txt") << "# The shown form of a version.\n"
                                           "switch# show banner motd\n"
                                           "\n"
                                           "switch# sim call filter-version V1.2.3-c1.0.0\n"
                                           "sal_filter_ver_get: result 0 (Success)\n"
                                           "# the next line is not what switchsim prints\n"
                                           "shown: \"V1.2.4-c1.0.0\"\n";
    Outcome r = run_in(work, "--check changed.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "changed.txt:7: the output differs\n"
                        "  expected: shown: \"V1.2.4-c1.0.0\"\n"
                        "  got:      shown: \"V1.2.3-c1.0.0\"\n")
        << r.output;

    std::ofstream(work / "short.txt") << "switch# show banner motd\n";
    r = run_in(work, "--check short.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "short.txt:2: the output differs\n"
                        "  expected: (the end of the transcript)\n"
                        "  got:      \n")
        << r.output;
}

// A file of switchsim 1.0 (no format line) reads as it did: output lines that begin with '#'
// are not compared. In format 2 they are, and are written after a '\'.
TEST(Check, ReadsTheFormatOfSwitchsim10AsBefore)
{
    fs::path work = work_dir("check-formats");
    const std::string body = "switch# configure\n"
                             "switch(config)# banner motd \"# a banner\"\n"
                             "switch(config)# do show banner motd\n"
                             "switch(config)# end\n";
    std::ofstream(work / "old.txt") << body;
    std::ofstream(work / "new.txt") << "# format: 2\n" + body;
    Outcome r = run_in(work, "--check old.txt new.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "old.txt: 4 lines as recorded\n"
                        "new.txt:5: the output differs\n"
                        "  expected: switch(config)# end\n"
                        "  got:      # a banner\n"
                        "2 transcripts: 1 as recorded, 1 with differences, 0 not replayed\n");
}

// A session written with --record replays with --check, here on the state it started from.
TEST(Check, RecordedSessionReplaysOnItsState)
{
    fs::path work = work_dir("check-recorded");
    Outcome rec = run_in(work, "--factory --state state --record session.txt",
                         "configure\nbanner motd \"Recorded\"\nend\nshow banner motd\nshow poe | count\n");
    ASSERT_EQ(rec.status, 0) << rec.output;
    EXPECT_EQ(slurp(work / "session.txt"), "# format: 2\n" + rec.output);
    EXPECT_NE(rec.output.find("switch# show banner motd\nRecorded\n"), std::string::npos) << rec.output;
    run_in(work, "--factory --state state");
    Outcome r = run_in(work, "--check session.txt --state state");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "session.txt: 7 lines as recorded\n");
}

// Output that reads as a command, a comment or an escape is recorded after a '\' and
// replays as recorded; the switch's options go into the header.
class Recorded : public ::testing::TestWithParam<const char *> {};

TEST_P(Recorded, ReplaysWhateverTheOutputHolds)
{
    fs::path work = work_dir("recorded-" + test_name());
    std::string banner = GetParam();
    Outcome rec = run_in(work, "--factory --state state --ports 16 --record banner.txt",
                         "configure\nbanner motd \"" + banner + "\"\nend\nshow banner motd\nshow running-config\n");
    ASSERT_EQ(rec.status, 0) << rec.output;
    std::string recorded = slurp(work / "banner.txt");
    EXPECT_EQ(recorded.rfind("# format: 2\n# options: --ports 16\nswitch# ", 0), 0u) << recorded;
    EXPECT_NE(recorded.find("switch# show banner motd\n\\" + banner + "\n"), std::string::npos) << recorded;
    Outcome r = run_in(work, "--check banner.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "banner.txt: 10 lines as recorded\n");
}

INSTANTIATE_TEST_SUITE_P(Banner, Recorded,
                         ::testing::Values("switch# show poe", "switch(config-if)# poe limit 3", "# not a comment",
                                           "\\\\server\\share", "\\switch# write memory"));

// A transcript that cannot be written fails the run, and the file named is left as it was.
TEST(Record, FailsWhenItCannotWrite)
{
    fs::path work = work_dir("record-fails");
    fs::create_directories(work / "folder");
    struct Case {
        const char *name;
        const char *says;
    };
    for (const Case &c : {Case{"/dev/full", "the transcript /dev/full cannot be written: No space left on device"},
                          Case{"folder", "folder: a directory"},
                          Case{"missing/x.txt", "missing/x.txt: No such file or directory"}}) {
        Outcome r = run_in(work, std::string("--factory --state state --record ") + c.name + " -c 'show banner motd'");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// The transcript is written beside its file and replaces it only at the end; a file being
// recorded to is no configuration that -f or copy reads (it would be replaced).
TEST(Record, NeverDestroysItsInput)
{
    fs::path work = work_dir("record-input");
    const std::string config = "!\n banner motd \"Kept\"\n!\nend\n";
    std::ofstream(work / "saved.cfg") << config;
    fs::remove(work / "link.cfg");
    fs::create_hard_link(work / "saved.cfg", work / "link.cfg");
    for (const char *source : {"saved.cfg", "link.cfg"}) {
        Outcome r = run_in(work, std::string("--factory --state state --record saved.cfg -f ") + source);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_EQ(r.output, std::string("switchsim: ") + source + ": it is the transcript being recorded\n");
        EXPECT_EQ(slurp(work / "saved.cfg"), config);
    }
    Outcome r = run_in(work, "--factory --state state --record saved.cfg -c 'copy link.cfg running-config'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "switch# copy link.cfg running-config\n"
                        "% Cannot read link.cfg: it is the transcript being recorded.\n");
    EXPECT_EQ(slurp(work / "saved.cfg"), "# format: 2\n" + r.output);
    for (const auto &e : fs::directory_iterator(work))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary is left: " << e.path();
}

// While a session is recorded the file keeps what it held; the end puts the transcript there.
TEST(Record, ReplacesTheFileAtTheEnd)
{
    fs::path work = work_dir("record-end");
    std::ofstream(work / "session.txt") << "older\n";
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[1]);
        close(out[0]);
        if (chdir(work.c_str()) == 0)
            execl(SWITCHSIM, SWITCHSIM, "--factory", "--state", "state", "--record", "session.txt", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    const std::string shown = "switch# show banner motd\n\n";
    ASSERT_EQ(write(in[1], "show banner motd\n", 17), 17);
    std::string got;
    char buf[4096];
    pollfd p{out[0], POLLIN, 0};
    ssize_t n = 1;
    while (got != shown && poll(&p, 1, kPatienceMs) == 1 && (n = read(out[0], buf, sizeof buf)) > 0)
        got.append(buf, static_cast<size_t>(n));
    ASSERT_EQ(got, shown);
    EXPECT_EQ(slurp(work / "session.txt"), "older\n"); // the command ran, the file is as it was
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(work / "session.txt"), "# format: 2\n" + shown);
}

// Several transcripts at once, each on its own factory switch: one line each, in the order
// given, and a summary; the scratch switches are gone afterwards.
TEST(Check, RunsSeveralTranscriptsInParallel)
{
    fs::path work = work_dir("check-several");
    fs::remove_all(work / "xdg");
    std::ofstream(work / "banner.txt") << "switch# configure\nswitch(config)# banner motd \"Mine\"\n"
                                          "switch(config)# do show banner motd\nMine\n";
    std::ofstream(work / "ports.txt") << "# options: --ports 8 --no-sandbox\n"
                                         "switch# show poe | count\nCount: 6 lines\n";
    std::ofstream(work / "differs.txt") << "switch# show banner motd\nMine\n";
    std::ofstream(work / "bad.txt") << "# options: --state /\nswitch# show banner motd\n\n";
    std::ofstream(work / "newer.txt") << "# format: 3\nswitch# show banner motd\n\n";
    Outcome r = run_in(work, "--check -j 3 banner.txt ports.txt differs.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "banner.txt: 4 lines as recorded\n"
                        "ports.txt: 2 lines as recorded\n"
                        "differs.txt:2: the output differs\n"
                        "  expected: Mine\n"
                        "  got:      \n"
                        "3 transcripts: 2 as recorded, 1 with differences, 0 not replayed\n");
    r = run_in(work, "--check -j 2 missing.txt bad.txt newer.txt banner.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "switchsim: missing.txt: No such file or directory\n"
                        "missing.txt: not replayed\n"
                        "switchsim: bad.txt:1: \"# options:\" takes --ports N, --demo and --no-sandbox, not \"--state\"\n"
                        "bad.txt: not replayed\n"
                        "switchsim: newer.txt:1: unknown transcript format \"3\": this switchsim reads formats 1 and 2\n"
                        "newer.txt: not replayed\n"
                        "banner.txt: 4 lines as recorded\n"
                        "4 transcripts: 1 as recorded, 0 with differences, 3 not replayed\n");
    std::error_code none;
    for (const auto &e : fs::directory_iterator(work / "xdg", none))
        ADD_FAILURE() << "a scratch switch is left behind: " << e.path();
}

// --check ended by a signal, SIGKILL included, while its replays run: every replay goes with
// it and their scratch switches are removed. A replay is held where it loads the library, a
// FIFO that is never written; this process becomes the subreaper of the check's processes,
// so that reaping them all shows that none is left.
struct Ending {
    int sig;
    const char *options;
};

class CheckEnded : public ::testing::TestWithParam<Ending> {};

TEST_P(CheckEnded, LeavesNothingBehind)
{
    fs::path work = work_dir("check-ended-" + test_name());
    fs::remove_all(work / "xdg");
    fs::remove(work / "lib.fifo");
    ASSERT_EQ(mkfifo((work / "lib.fifo").c_str(), 0600), 0);
    for (const char *name : {"a.txt", "b.txt"})
        std::ofstream(work / name) << "switch# show banner motd\n\n";
    int fifo = open((work / "lib.fifo").c_str(), O_RDWR | O_CLOEXEC); // a writer that never writes
    int opens = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(opens, (work / "lib.fifo").c_str(), IN_OPEN), 0);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string cmd = "cd '" + work.string() + "' && XDG_STATE_HOME='" + work.string() + "/xdg' exec '" + SWITCHSIM +
                      "' --check -j 2 --library lib.fifo " + GetParam().options + " a.txt b.txt > output 2>&1";
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        _exit(127);
    }
    // A replay is in dlopen, waiting for the library's bytes; the other one anywhere (inotify
    // folds two opens that come together into one event).
    pollfd p{opens, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kPatienceMs), 1) << slurp(work / "output");
    kill(pid, GetParam().sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (GetParam().sig == SIGKILL)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + GetParam().sig) << status;
    alarm(kPatienceMs / 1000); // a guard: a process left running would keep the loop waiting
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    alarm(0);
    EXPECT_EQ(errno, ECHILD);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(opens);
    close(fifo);
    std::error_code none;
    for (const auto &e : fs::directory_iterator(work / "xdg", none))
        ADD_FAILURE() << "a scratch switch is left behind: " << e.path();
}

std::string ending_name(const ::testing::TestParamInfo<Ending> &info)
{
    return std::string(sigabbrev_np(info.param.sig)) + (*info.param.options != '\0' ? "_NoSandbox" : "");
}

INSTANTIATE_TEST_SUITE_P(Signal, CheckEnded,
                         ::testing::Values(Ending{SIGKILL, ""}, Ending{SIGTERM, ""}, Ending{SIGKILL, "--no-sandbox"}),
                         ending_name);

// ---- configurations ----

const std::string kSettings = "configure\n"
                              "poe power-budget 300\n"
                              "banner motd \"Lab switch: authorised use only\"\n"
                              "custom\n"
                              "interface ge1-3,ge48,xe2\n"
                              "poe limit 12\n"
                              "poe priority medium\n"
                              "custom\n"
                              "interface ge2\n"
                              "poe class-mode user-defined\n"
                              "poe state disabled\n"
                              "end\n"
                              "show running-config\n";

// A saved running configuration brings a factory switch to the same running configuration
// as a script, through -f, through "copy FILE running-config" (the file named relative to
// the directory switchsim started in) and after "write memory" and a restart on the same state.
TEST(RunningConfig, ReplaysToTheSameConfiguration)
{
    Outcome first = run_switchsim("replay-first", kSettings + "write memory\n", true);
    std::string saved = running_config(first.output);
    ASSERT_NE(saved.find("interface ge2\n poe class-mode user-defined\n poe limit 12\n poe priority medium\n"
                         " poe state disabled\n custom\n!\n"),
              std::string::npos)
        << first.output;
    ASSERT_NE(saved.find(" poe power-budget 300\n banner motd \"Lab switch: authorised use only\"\ncustom\n"),
              std::string::npos)
        << saved;

    Outcome replay = run_switchsim("replay-script", "configure\n" + saved + "show running-config\n", true);
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(running_config(replay.output), saved);

    fs::path work = work_dir("replay-file");
    std::ofstream(work / "saved.cfg") << saved;
    Outcome option = run_in(work, "--factory --state state -f saved.cfg -c 'show running-config'");
    EXPECT_EQ(option.status, 0) << option.output;
    EXPECT_EQ(option.output, "switch# show running-config\n" + saved);

    Outcome copy = run_in(work, "--factory --state state", "copy saved.cfg running-config\nshow running-config\n");
    EXPECT_EQ(copy.status, 0) << copy.output;
    EXPECT_EQ(copy.output, "switch# copy saved.cfg running-config\nswitch# show running-config\n" + saved);

    Outcome restart = run_switchsim("replay-first", "show running-config\n", false);
    EXPECT_EQ(running_config(restart.output), saved);
}

// Each line that fails is reported with its line number, the status is non-zero and the
// other lines still apply; -f then goes on with the session.
TEST(RunningConfig, FailingLinesAreReportedWithTheirNumbers)
{
    fs::path work = work_dir("config-errors");
    std::ofstream(work / "bad.cfg") << "!\n"
                                       " poe power-budget 900\n"
                                       " banner motd \"Applied\"\n"
                                       "interface ge1,ge50\n"
                                       "interface ge1\n"
                                       " poe limt 12\n"
                                       " poe limit 12\n"
                                       "end\n"
                                       "show poe\n";
    Outcome r = run_in(work, "--factory --state state -f bad.cfg", "show running-config\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "bad.cfg:2:  poe power-budget 900\n"
                        "                             ^\n"
                        "% Value out of range, expected <6-740>.\n"
                        "bad.cfg:4: interface ge1,ge50\n"
                        "% Invalid port list \"ge1,ge50\": use port names such as ge1, ge1-4 or ge1,ge3,xe1.\n"
                        "bad.cfg:6:  poe limt 12\n"
                        "                ^\n"
                        "% Unknown command.\n"
                        "bad.cfg:9: show poe\n"
                        "                ^\n"
                        "% Unknown command.\n"
                        "switch# show running-config\n"
                        "!\n"
                        " banner motd \"Applied\"\n"
                        "!\n"
                        "interface ge1\n"
                        " poe limit 12\n"
                        "!\n"
                        "end\n");

    r = run_in(work, "--factory --state state -c 'copy missing.cfg running-config' -c 'show banner motd'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "switch# copy missing.cfg running-config\n"
                        "% Cannot read missing.cfg: No such file or directory.\n"
                        "switch# show banner motd\n"
                        "\n");
    r = run_in(work, "--factory --state state -f missing.cfg");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "switchsim: missing.cfg: No such file or directory\n");
}

// ---- options and exit statuses ----

TEST(Options, HelpVersionAndMisuse)
{
    fs::path work = work_dir("options");
    Outcome help = run_in(work, "-h");
    EXPECT_EQ(help.status, 0);
    for (const char *option : {"-c, --command LINE", "-f, --config FILE", "--check TRANSCRIPT", "--record TRANSCRIPT",
                               "--version"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    EXPECT_EQ(run_in(work, "--help").output, help.output);
    Outcome version = run_in(work, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("switchsim ") + PROJECT_VERSION + "\n");
    EXPECT_EQ(run_in(work, "--bogus").status, 2);
    for (const char *misuse : {"--check x.txt -c 'show poe'", "--check", "-j 2 -c 'show poe'", "--check -j 0 x.txt",
                               "x.txt", "--replay x.txt"})
        EXPECT_EQ(run_in(work, misuse).status, 2) << misuse;
    EXPECT_EQ(run_in(work, "--check missing.txt").status, 2);
}

// In pipe mode and with -c, a line that prints a "% " line or a sim call whose service
// failed makes the status non-zero; the answers of the lock check and the MAC check do not.
TEST(Options, ExitStatusFollowsTheLines)
{
    struct Case {
        const char *line;
        int status;
    };
    const Case cases[] = {
        {"show banner motd", 0},
        {"show poe | include ge1$", 0},
        {"show bogus", 1},
        {"show poe | include (", 1},
        {"sim call version-compare 1.2.3 1.2.3-c1.0.0", 1},
        {"sim call version-compare 1.2.3-c1.0.0 1.2.4-c1.0.0", 0},
        {"sim call mac-check 00:11:22:AA:BB:CC", 0},
        {"sim call lock traceroute check", 0},
        {"sim call cert valid-days", 1}, // no controller certificate before "apc install"
    };
    fs::path work = work_dir("exit-status");
    for (const Case &c : cases) {
        Outcome r = run_in(work, std::string("--factory --state state -c '") + c.line + "'");
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.output;
        Outcome piped = run_in(work, "--factory --state state", std::string(c.line) + "\n");
        EXPECT_EQ(piped.status, c.status) << c.line << "\n" << piped.output;
    }
    // -c lines run in order in one session, the mode carried from line to line.
    Outcome r = run_in(work, "--factory --state state -c configure -c 'interface ge1' -c 'poe limit 9' "
                             "-c 'do show running-config | include limit'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "switch# configure\n"
                        "switch(config)# interface ge1\n"
                        "switch(config-if)# poe limit 9\n"
                        "switch(config-if)# do show running-config | include limit\n"
                        " poe limit 9\n");
}

// The paths that the sandbox replaces cannot hold the state.
TEST(Options, StateUnderTargetPathsIsRefused)
{
    // Names no other program of the machine has, so that the check sees only switchsim's doing.
    const std::string tag = "switchsim-state-" + std::to_string(getpid());
    for (const std::string &dir : {"/tmp/" + tag, "/mnt/" + tag, "/var/run/" + tag}) {
        std::string cmd = std::string("'") + SWITCHSIM + "' --state " + dir + " < /dev/null > /dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << dir;
        EXPECT_FALSE(fs::exists(dir)) << dir;
    }
}

TEST(Options, ClaimingToBeInsideTheSandboxIsChecked)
{
    Outcome r = run_in(work_dir("not-inside"), "--inside-sandbox --state state", "ignore magic\n");
    EXPECT_EQ(r.status, 2);
}

} // namespace

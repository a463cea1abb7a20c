// switchsim from scripts: the golden transcripts under transcripts/ and the examples of
// sim/cli/examples/ replayed with "switchsim --check", the options, -c and -f, copying a saved
// configuration in, exit statuses, recording. Leading "# " lines of a golden transcript
// describe the case; "# options: ..." adds switchsim options. SWITCHSIM_UPDATE_GOLDEN=1
// records the golden files anew from their commands (not the examples).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

// ---- golden transcripts and examples ----

struct Golden {
    std::string description; // the leading "# " lines
    std::string options;     // from a "# options: ..." line
    std::string input;       // the commands
};

Golden read_golden(const fs::path &file)
{
    static const std::regex prompt(R"(^switch(\([a-z-]+\))?# )");
    std::ifstream in(file);
    Golden g;
    std::string line;
    bool head = true;
    while (std::getline(in, line)) {
        if (head && line.rfind("# ", 0) == 0) {
            g.description += line + "\n";
            if (line.rfind("# options: ", 0) == 0)
                g.options = line.substr(11);
            continue;
        }
        head = false;
        std::smatch m;
        if (std::regex_search(line, m, prompt))
            g.input += line.substr(static_cast<size_t>(m.length(0))) + "\n";
    }
    return g;
}

std::vector<fs::path> transcripts_in(const fs::path &dir)
{
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".txt")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class Transcript : public ::testing::TestWithParam<fs::path> {};

TEST_P(Transcript, ReplaysAsRecorded)
{
    const fs::path &file = GetParam();
    Golden g = read_golden(file);
    fs::path work = work_dir("check-" + file.stem().string());
    // The examples carry comments between their commands: they are kept up to date by hand.
    if (getenv("SWITCHSIM_UPDATE_GOLDEN") != nullptr && file.parent_path() == fs::path(TRANSCRIPT_DIR)) {
        run_in(work, g.options + " --factory --state state --record new.txt", g.input);
        std::ofstream(file) << g.description << slurp(work / "new.txt");
        return;
    }
    Outcome r = run_in(work, g.options + " --check '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(" lines as recorded\n"), std::string::npos) << r.output;
    std::error_code none;
    for (const auto &e : fs::directory_iterator(work / "xdg", none))
        ADD_FAILURE() << "the check's factory switch is left behind: " << e.path();
}

std::string case_name(const ::testing::TestParamInfo<fs::path> &info)
{
    std::string n = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
    for (char &c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Golden, Transcript, ::testing::ValuesIn(transcripts_in(TRANSCRIPT_DIR)), case_name);
INSTANTIATE_TEST_SUITE_P(Examples, Transcript, ::testing::ValuesIn(transcripts_in(EXAMPLES_DIR)), case_name);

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

// A session written with --record replays with --check, here on the state it started from.
TEST(Check, RecordedSessionReplaysOnItsState)
{
    fs::path work = work_dir("check-recorded");
    Outcome rec = run_in(work, "--factory --state state --record session.txt",
                         "configure\nbanner motd \"Recorded\"\nend\nshow banner motd\nshow poe | count\n");
    ASSERT_EQ(rec.status, 0) << rec.output;
    EXPECT_EQ(slurp(work / "session.txt"), rec.output);
    EXPECT_NE(rec.output.find("switch# show banner motd\nRecorded\n"), std::string::npos) << rec.output;
    run_in(work, "--factory --state state");
    Outcome r = run_in(work, "--check session.txt --state state");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "session.txt: 7 lines as recorded\n");
}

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
    EXPECT_EQ(run_in(work, "--check x.txt -c 'show poe'").status, 2);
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

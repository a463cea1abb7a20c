// Golden transcripts: each file under transcripts/ is a session as switchsim prints it in pipe
// mode. The lines after a prompt are fed to a factory-fresh simulator and its whole output must
// equal the file; the exit status must be non-zero exactly when a "% " error line appears.
// Leading "# " lines describe the case; "# options: ..." adds switchsim options.
// SWITCHSIM_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// One session file taken apart: the head lines, the text that the run must print, and the commands
// to feed in.
struct Transcript {
    std::string description;
    std::string options;    // from a "# options: ..." line
    std::string expected;
    std::string input;
};

Transcript read_transcript(const fs::path &file)
{
    // Matches the prompt of any mode, such as "switch# " or "switch(config-if)# ". The line
    // "switch(config)# poe limit 12" thus feeds in "poe limit 12".
    static const std::regex prompt(R"(^switch(\([a-z-]+\))?# )");
    std::ifstream in(file);
    Transcript t;
    std::string line;
    // True until the first line without "# "; a later line of that form is output and must be
    // compared.
    bool head = true;
    while (std::getline(in, line)) {
        if (head && line.rfind("# ", 0) == 0) {
            t.description += line + "\n";
            // 11 is the length of "# options: ".
            if (line.rfind("# options: ", 0) == 0)
                t.options = line.substr(11);
            continue;
        }
        head = false;
        // Prompt lines are part of the expected text too, as switchsim prints the commands it
        // reads. Each line gets a line end, even if the file's last one lacks it.
        t.expected += line + "\n";
        std::smatch m;
        if (std::regex_search(line, m, prompt))
            t.input += line.substr(static_cast<size_t>(m.length(0))) + "\n";
    }
    return t;
}

// A file that cannot be opened gives an empty string, so the caller sees it as a failed
// comparison.
std::string slurp(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    // The exit status, or -1 when the run did not end by a normal exit.
    int status;
    std::string output;
};

// Runs switchsim in pipe mode on the input with the state directory of the named case.
Outcome run_switchsim(const std::string &name, const std::string &input, bool factory,
                      const std::string &options = "")
{
    // The name selects the directory and with it the saved state, so a second call with the same
    // name and without factory continues from the first.
    fs::path work = fs::path(WORK_DIR) / name;
    fs::create_directories(work);
    {
        // The temporary stream closes at the end of this statement, so the input is completely
        // written before the shell opens it.
        std::ofstream(work / "input") << input;
    }
    // Paths are quoted, while both option strings are left bare so that the shell splits them into
    // words. The error stream is redirected last and so joins the output in the same file.
    std::string cmd = std::string("'") + SWITCHSIM + "' " + SWITCHSIM_OPTIONS + " " + options + (factory ? " --factory" : "") +
                      " --state '" + (work / "state").string() + "' < '" + (work / "input").string() + "' > '" +
                      (work / "output").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(work / "output")};
}

// The running configuration that a "show running-config" line printed.
std::string running_config(const std::string &output)
{
    // The "# " in front matches the end of a prompt in any mode, and the text starts on the line
    // after it.
    size_t start = output.find("# show running-config\n");
    if (start == std::string::npos)
        return {};
    start = output.find('\n', start) + 1;
    size_t end = output.find("\nend\n", start);
    // The marker is 5 characters long and is included, so the result ends with "end" and its line
    // end: for "a\nend\n" the marker is at 1 and 1 + 5 = 6 characters are returned.
    return end == std::string::npos ? std::string() : output.substr(start, end + 5 - start);
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches)
{
    fs::path file = fs::path(TRANSCRIPT_DIR) / (GetParam() + ".txt");
    Transcript t = read_transcript(file);
    Outcome r = run_switchsim("transcript-" + GetParam(), t.input, true, t.options);
    // Fatal and ahead of the update branch, so a crashed run cannot overwrite the golden file.
    ASSERT_GE(r.status, 0);
    if (getenv("SWITCHSIM_UPDATE_GOLDEN") != nullptr) {
        // The head lines are not part of the output and have to be written back, or the
        // description and options would be lost.
        std::ofstream(file) << t.description << r.output;
        return;
    }
    EXPECT_EQ(r.output, t.expected) << "transcript " << file;
    // An error counts only at the start of a line: after a line end, or as the very first text.
    bool failed = t.expected.find("\n% ") != std::string::npos || t.expected.rfind("% ", 0) == 0;
    EXPECT_EQ(r.status != 0, failed) << "exit status " << r.status;
}

// A saved running configuration replayed as a script on a factory switch gives the same
// running configuration again; so does a restart after "write memory".
TEST(RunningConfig, ReplaysToTheSameConfiguration)
{
    // The port ranges overlap on purpose of the check: ge2 gets its limit and priority from the
    // first block and its class mode and state from the second.
    const std::string settings = "configure\n"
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
                                 "show running-config\n"
                                 "write memory\n";
    Outcome first = run_switchsim("replay-first", settings, true);
    std::string saved = running_config(first.output);
    // The settings of both blocks are merged under one heading, in an order that differs from the
    // one they were entered in.
    ASSERT_NE(saved.find("interface ge2\n poe class-mode user-defined\n poe limit 12\n poe priority medium\n"
                         " poe state disabled\n custom\n!\n"),
              std::string::npos)
        << first.output;
    ASSERT_NE(saved.find(" poe power-budget 300\n banner motd \"Lab switch: authorised use only\"\ncustom\n"),
              std::string::npos)
        << saved;

    // The saved text starts with configuration commands, so "configure" goes in front; its own
    // final "end" leaves that mode again before the show. The new name gives this run a state
    // directory of its own.
    Outcome replay = run_switchsim("replay-second", "configure\n" + saved + "show running-config\n", true);
    // Status 0 means that no line of the printed configuration, the "!" separators included, was
    // refused as input.
    EXPECT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(running_config(replay.output), saved);

    // The same name as the first run, without factory: this reads the state that "write memory"
    // left there.
    Outcome restart = run_switchsim("replay-first", "show running-config\n", false);
    EXPECT_EQ(running_config(restart.output), saved);
}

// The paths that the sandbox replaces cannot hold the state; outside the sandbox the commands
// that touch the switch's files are refused.
TEST(Options, StateUnderTargetPathsIsRefused)
{
    for (const char *dir : {"/tmp/switchsim-state", "/mnt/x", "/var/run/x"}) {
        // Input is /dev/null, so a simulator that did accept the directory would meet the end of
        // its input instead of waiting.
        std::string cmd = std::string("'") + SWITCHSIM + "' --state " + dir + " < /dev/null > /dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << dir;
        // The refusal must come before the directory is created.
        EXPECT_FALSE(fs::exists(dir)) << dir;
    }
}

TEST(Options, ClaimingToBeInsideTheSandboxIsChecked)
{
    fs::path work = fs::path(WORK_DIR) / "not-inside";
    // A pipeline's status is that of its last command, here switchsim.
    std::string cmd = std::string("echo 'ignore magic' | '") + SWITCHSIM + "' --inside-sandbox --state '" +
                      (work / "state").string() + "' > /dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST(Options, OutsideTheSandboxTargetPathCommandsAreRefused)
{
    fs::path work = fs::path(WORK_DIR) / "no-sandbox";
    fs::create_directories(work);
    // The doubled backslashes leave \n for the shell's printf, which turns them into line ends.
    std::string cmd = std::string("printf 'ignore magic\\nsim call lock traceroute take\\nshow banner motd\\n' | '") +
                      SWITCHSIM + "' --no-sandbox --factory --state '" + (work / "state").string() + "' > '" +
                      (work / "output").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Refused commands let the session run to its end and give 1; the refused options above give
    // 2.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The session continues after each refusal, and the last command prints an empty banner as a
    // blank line. The second message names the command's pattern, not the words typed.
    EXPECT_EQ(slurp(work / "output"),
              "switch# ignore magic\n"
              "% \"ignore magic\" touches the switch's files and runs only inside the sandbox.\n"
              "switch# sim call lock traceroute take\n"
              "% \"sim call lock (traceroute|migration|apmanager) (check|take|give)\" touches the switch's files "
              "and runs only inside the sandbox.\n"
              "switch# show banner motd\n"
              "\n");
}

std::vector<std::string> transcripts()
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(TRANSCRIPT_DIR))
        if (e.path().extension() == ".txt")
            names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting keeps the order of the cases the same between runs.
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Golden, ::testing::ValuesIn(transcripts()),
                         [](const auto &info) {
                             // googletest accepts only letters, digits and underscores here, so
                             // "poe-limit" becomes "poe_limit". File names that differ only in
                             // such characters would give the same test name, which it rejects.
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace

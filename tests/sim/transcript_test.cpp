// Golden transcripts: each file under transcripts/ is a session as switchsim prints it in pipe
// mode. The lines after a prompt are fed to a factory-fresh simulator and its whole output must
// equal the file; the exit status must be non-zero exactly when a "% " error line appears.
// Leading "# " lines describe the case. SWITCHSIM_UPDATE_GOLDEN=1 rewrites the files.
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

struct Transcript {
    std::string description;
    std::string expected;
    std::string input;
};

Transcript read_transcript(const fs::path &file)
{
    static const std::regex prompt(R"(^switch(\([a-z-]+\))?# )");
    std::ifstream in(file);
    Transcript t;
    std::string line;
    bool head = true;
    while (std::getline(in, line)) {
        if (head && line.rfind("# ", 0) == 0) {
            t.description += line + "\n";
            continue;
        }
        head = false;
        t.expected += line + "\n";
        std::smatch m;
        if (std::regex_search(line, m, prompt))
            t.input += line.substr(static_cast<size_t>(m.length(0))) + "\n";
    }
    return t;
}

std::string slurp(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches)
{
    fs::path file = fs::path(TRANSCRIPT_DIR) / (GetParam() + ".txt");
    Transcript t = read_transcript(file);
    fs::path work = fs::path(WORK_DIR) / ("transcript-" + GetParam());
    fs::remove_all(work);
    fs::create_directories(work);
    {
        std::ofstream(work / "input") << t.input;
    }
    std::string cmd = std::string("'") + SWITCHSIM + "' " + SWITCHSIM_OPTIONS + " --factory --state '" +
                      (work / "state").string() + "' < '" + (work / "input").string() + "' > '" +
                      (work / "output").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    std::string output = slurp(work / "output");
    if (getenv("SWITCHSIM_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(file) << t.description << output;
        return;
    }
    EXPECT_EQ(output, t.expected) << "transcript " << file;
    bool failed = t.expected.find("\n% ") != std::string::npos || t.expected.rfind("% ", 0) == 0;
    EXPECT_EQ(WEXITSTATUS(status) != 0, failed) << "exit status " << WEXITSTATUS(status);
}

std::vector<std::string> transcripts()
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(TRANSCRIPT_DIR))
        if (e.path().extension() == ".txt")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Golden, ::testing::ValuesIn(transcripts()),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace

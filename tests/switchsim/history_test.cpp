// The history file: read at start, a line appended per entered line, cut back to the last
// lines kept once it holds twice as many; anything but a regular file of its own is set aside
// with one warning and never written, and nothing is written outside its directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "capture.h"
#include "history.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kKept = switchsim::History::kKept;

size_t lines_in(const fs::path &file)
{
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

std::string slurp(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A directory of the test's own: its state directory, and a file outside it.
class HistoryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = fs::path(WORK_DIR) / (std::string("history-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work_);
        fs::create_directories(work_ / "state");
        file_ = work_ / "state" / "history";
        outside_ = work_ / "outside";
        std::ofstream(outside_) << "the user's own\n";
    }

    fs::path work_;
    fs::path file_;
    fs::path outside_;
};

TEST_F(HistoryFile, IsReadAppendedAndBounded)
{
    {
        std::ofstream out(file_);
        for (size_t i = 0; i < 2 * kKept - 1; ++i)
            out << "show line " << i << "\n";
        out << std::string(switchsim::History::kMaxLine + 1, 'x') << "\n"; // not one it wrote
    }
    switchsim::History h;
    h.keep_in(file_.string());
    ASSERT_EQ(h.lines().size(), kKept);
    EXPECT_EQ(h.lines().front(), "show line " + std::to_string(kKept - 1));
    EXPECT_EQ(h.lines().back(), "show line " + std::to_string(2 * kKept - 2));
    h.add("   ");
    EXPECT_EQ(lines_in(file_), 2 * kKept) << "a blank line is not kept";
    h.add("show poe");
    EXPECT_EQ(lines_in(file_), kKept) << "cut back to the lines kept";
    EXPECT_EQ(h.lines().back(), "show poe");
    for (const auto &e : fs::directory_iterator(file_.parent_path())) // no temporary left
        EXPECT_EQ(e.path().filename(), "history");

    switchsim::History again;
    again.keep_in(file_.string());
    EXPECT_EQ(again.lines(), h.lines());
}

// What may stand in the history's place, and what the warning calls it.
struct Stranger {
    const char *name;
    std::function<void(const fs::path &file, const fs::path &outside)> make;
    const char *says;
    bool alsoWhileRunning = true; // a regular file that grows: appended to, then rewritten
};

class HistoryStranger : public HistoryFile, public ::testing::WithParamInterface<Stranger> {};

// Set aside at once, or when the file turns into one while the session runs: one warning,
// the session's lines still kept in memory, nothing written through it.
TEST_P(HistoryStranger, IsSetAsideWithOneWarning)
{
    for (bool whileRunning : {false, GetParam().alsoWhileRunning}) {
        SCOPED_TRACE(whileRunning ? "while running" : "at the start");
        fs::remove_all(file_);
        switchsim::History h;
        std::string warned = stderr_of([&] {
            if (!whileRunning)
                GetParam().make(file_, outside_);
            h.keep_in(file_.string());
            h.add("show poe");
            if (whileRunning) {
                fs::remove(file_);
                GetParam().make(file_, outside_);
            }
            for (size_t i = 0; i < 2 * kKept + 1; ++i) // enough for a rewrite too
                h.add("show banner motd");
        });
        EXPECT_EQ(count(warned, "switchsim: "), 1u) << warned;
        EXPECT_NE(warned.find(file_.string() + " " + GetParam().says), std::string::npos) << warned;
        EXPECT_EQ(h.lines().back(), "show banner motd");
        EXPECT_EQ(slurp(outside_), "the user's own\n");
    }
}

const Stranger kStrangers[] = {
    {"LinkToAFile", [](const fs::path &f, const fs::path &outside) { fs::create_symlink(outside, f); },
     "is a symbolic link"},
    {"LinkToDevZero", [](const fs::path &f, const fs::path &) { fs::create_symlink("/dev/zero", f); },
     "is a symbolic link"},
    {"DanglingLink", [](const fs::path &f, const fs::path &o) { fs::create_symlink(o.string() + ".new", f); },
     "is a symbolic link"},
    {"Fifo", [](const fs::path &f, const fs::path &) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "is a FIFO"},
    {"Directory", [](const fs::path &f, const fs::path &) { fs::create_directory(f); }, "is a directory"},
    {"Oversized", [](const fs::path &f, const fs::path &) {
         std::ofstream(f) << "show poe\n";
         fs::resize_file(f, switchsim::History::kMaxFile + 1); // sparse: nothing to read but zeros
     }, "is larger than", false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, HistoryStranger, ::testing::ValuesIn(kStrangers),
                         [](const auto &info) { return std::string(info.param.name); });

// The old scratch name of the rewrite is no way out of the directory.
TEST_F(HistoryFile, RewriteGoesThroughAFreshTemporary)
{
    fs::create_symlink(outside_, file_.string() + ".new");
    switchsim::History h;
    h.keep_in(file_.string());
    for (size_t i = 0; i < 2 * kKept + 1; ++i)
        h.add("show line " + std::to_string(i));
    EXPECT_EQ(lines_in(file_), kKept);
    EXPECT_EQ(slurp(outside_), "the user's own\n");
    EXPECT_TRUE(fs::is_symlink(file_.string() + ".new"));
}

} // namespace

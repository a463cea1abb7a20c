// The history file: read at start, a line appended per entered line, cut back to the last
// lines kept once it holds twice as many.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "history.h"

namespace fs = std::filesystem;

namespace {

size_t lines_in(const fs::path &file)
{
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

TEST(History, FileIsReadAppendedAndBounded)
{
    constexpr size_t kKept = switchsim::History::kKept;
    fs::path file = fs::path(WORK_DIR) / "history-file";
    {
        std::ofstream out(file);
        for (size_t i = 0; i < 2 * kKept - 1; ++i)
            out << "show line " << i << "\n";
    }
    switchsim::History h;
    h.keep_in(file.string());
    ASSERT_EQ(h.lines().size(), kKept);
    EXPECT_EQ(h.lines().front(), "show line " + std::to_string(kKept - 1));
    EXPECT_EQ(h.lines().back(), "show line " + std::to_string(2 * kKept - 2));
    h.add("   ");
    EXPECT_EQ(lines_in(file), 2 * kKept - 1) << "a blank line is not kept";
    h.add("show poe");
    EXPECT_EQ(lines_in(file), 2 * kKept);
    h.add("show banner motd");
    EXPECT_EQ(lines_in(file), kKept) << "cut back to the lines kept";
    EXPECT_EQ(h.lines().back(), "show banner motd");

    switchsim::History again;
    again.keep_in(file.string());
    EXPECT_EQ(again.lines(), h.lines());
    fs::remove(file);
}

} // namespace

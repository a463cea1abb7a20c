// The --More-- pager without a terminal: keys come from a pipe, output goes to memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "pager.h"

namespace {

class PagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(keys_), 0);
        out_ = open_memstream(&buf_, &len_);
    }
    void TearDown() override
    {
        close(keys_[0]);
        close(keys_[1]);
        fclose(out_);
        free(buf_);
    }
    void press(const std::string &k) { ASSERT_EQ(write(keys_[1], k.data(), k.size()), (ssize_t)k.size()); }
    std::string shown()
    {
        fflush(out_);
        return std::string(buf_, len_);
    }
    static std::string lines(int from, int to)
    {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += "line " + std::to_string(i) + "\n";
        return s;
    }
    int keyFd() const { return keys_[0]; }

    int keys_[2];
    char *buf_ = nullptr;
    size_t len_ = 0;
    FILE *out_ = nullptr;
};

constexpr char kMore[] = "--More--\r        \r";

TEST_F(PagerTest, PagesAtTheHeightLessThePromptLine)
{
    switchsim::Pager p(out_, 4, keyFd());
    p.begin();
    press(" \nq");
    // Three lines a page; space: the next page, Enter: one line, q: stop.
    EXPECT_EQ(p.write(lines(1, 3)), 0);
    EXPECT_EQ(p.write(lines(4, 7)), 0);
    EXPECT_EQ(p.write(lines(8, 9)), -1);
    EXPECT_TRUE(p.stopped());
    EXPECT_EQ(shown(), lines(1, 3) + kMore + lines(4, 6) + kMore + lines(7, 7) + kMore);
    // The stop holds for the rest of the command, a new command starts on a fresh page.
    EXPECT_EQ(p.write("more\n"), -1);
    p.begin();
    EXPECT_FALSE(p.stopped());
    EXPECT_EQ(p.write("next\n"), 0);
}

TEST_F(PagerTest, AsksOnlyBeforeALineThatDoesNotFit)
{
    switchsim::Pager p(out_, 3, keyFd());
    p.begin();
    // Pieces of one line do not count as lines; a full page is shown without asking.
    EXPECT_EQ(p.write("a"), 0);
    EXPECT_EQ(p.write("b\n"), 0);
    EXPECT_EQ(p.write("c\n"), 0);
    EXPECT_EQ(shown(), "ab\nc\n");
    press("Q");
    EXPECT_EQ(p.write("d\n"), -1);
    EXPECT_EQ(shown(), std::string("ab\nc\n") + kMore);
}

TEST_F(PagerTest, NoPagingWithoutAHeightOrWithoutKeys)
{
    switchsim::Pager none(out_, 0, keyFd());
    none.begin();
    EXPECT_EQ(none.write(lines(1, 100)), 0);
    EXPECT_EQ(shown(), lines(1, 100));

    close(keys_[1]); // end of the keys: like q
    keys_[1] = dup(keys_[0]);
    switchsim::Pager gone(out_, 2, keyFd());
    gone.begin();
    EXPECT_EQ(gone.write(lines(1, 3)), -1);
}

TEST_F(PagerTest, LongLinesTakeTheRowsTheyWrapTo)
{
    switchsim::Pager p(out_, 5, keyFd());
    p.set_columns(10);
    p.begin();
    press("q");
    // A page of four rows: 25 characters on a 10-column screen take three, 10 take one.
    EXPECT_EQ(p.write(std::string(25, 'a') + "\n"), 0);
    EXPECT_EQ(p.write(std::string(10, 'b') + "\nc\n"), -1);
    EXPECT_EQ(shown(), std::string(25, 'a') + "\n" + std::string(10, 'b') + "\n" + kMore);
}

TEST_F(PagerTest, TerminalLengthAndWidthOverrideTheScreen)
{
    switchsim::Pager p(out_, 4, keyFd());
    p.set_columns(10);
    p.set_length(0); // no paging
    p.begin();
    EXPECT_EQ(p.write(lines(1, 20)), 0);
    p.set_length(3);
    p.set_width(100);
    p.begin();
    press("q");
    EXPECT_EQ(p.write(std::string(25, 'a') + "\n" + lines(1, 3)), -1);
    EXPECT_EQ(shown(), lines(1, 20) + std::string(25, 'a') + "\n" + lines(1, 1) + kMore);
}

// The filter sees whole lines, however the text comes; the pager pages what passes.
TEST_F(PagerTest, FilterComesBeforeThePage)
{
    switchsim::Filter include;
    std::string error;
    ASSERT_TRUE(include.parse(" include ^line (1|3)$", &error)) << error;
    switchsim::Pager p(out_, 2, keyFd());
    p.begin(&include);
    press(" ");
    EXPECT_EQ(p.write("line 1\nli"), 0);
    EXPECT_EQ(p.write("ne 2\nline 3"), 0);
    p.finish();
    EXPECT_EQ(shown(), std::string("line 1\n") + kMore + "line 3\n");

    switchsim::Filter count;
    ASSERT_TRUE(count.parse("count", &error));
    p.begin(&count);
    EXPECT_EQ(p.write(lines(1, 3)), 0);
    p.finish();
    EXPECT_EQ(shown(), std::string("line 1\n") + kMore + "line 3\nCount: 3 lines\n");
}

// Ctrl-C while a filter goes through a long text ends the matching at the next line.
TEST_F(PagerTest, InterruptStopsAFilterBetweenLines)
{
    static int looks = 0;
    switchsim::Filter include;
    std::string error;
    ASSERT_TRUE(include.parse("include ^line [0-9]*7$", &error)) << error;
    switchsim::Pager p(out_, 0, keyFd());
    p.set_interrupt([] { return ++looks > 10; }); // Ctrl-C after ten looks
    p.begin(&include);
    EXPECT_EQ(p.write(lines(1, 100000)), -1);
    EXPECT_EQ(shown(), "line 7\n");
    EXPECT_TRUE(p.stopped());
}

// After Ctrl-C a listing gets -1 at once; what the simulator says of its own still shows.
TEST_F(PagerTest, InterruptStopsListingsOnly)
{
    static bool interrupted = false;
    switchsim::Pager p(out_, 0, keyFd());
    p.set_interrupt([] { return interrupted; });
    p.begin();
    EXPECT_EQ(p.write("a\n"), 0);
    interrupted = true;
    EXPECT_EQ(p.write("b\n"), -1);
    EXPECT_EQ(p.write("result\n", false), -1); // once stopped, stopped for the command
    p.begin();
    EXPECT_EQ(p.write("result\n", false), 0);
    EXPECT_EQ(shown(), "a\nresult\n");
}

} // namespace

// "ignore magic" hands one fixed line to the system shell. This binary stands in for the
// shell: the library's call of system() lands here, so nothing runs on the machine.
#include <string>
#include <vector>

#include "fixture.h"

namespace {
std::vector<std::string> g_lines;
int g_status = 0;
} // namespace

extern "C" int system(const char *line)
{
    g_lines.emplace_back(line != nullptr ? line : "(null)");
    return g_status;
}

namespace {

class IgnoreMagic : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        g_lines.clear();
        g_status = 0;
    }
    uint32_t run() { return Line{{"ignore", "magic"}, {}}.run(cmd_custom_hidden_ignore_magic); }
};

TEST_F(IgnoreMagic, TouchesTheMarkerThroughTheShellEachTime)
{
    EXPECT_EQ(run(), 0u);
    g_status = 256; // the shell's failure is not looked at
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"cd /tmp;touch pass_magic", "cd /tmp;touch pass_magic"}));
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_TRUE(simhost::store_log().empty());
}

} // namespace

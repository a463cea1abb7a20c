// "ignore magic" hands one fixed line to the system shell. This binary stands in for every
// program the library starts (exec_stub.h), so nothing runs on the machine.
#include <string>
#include <vector>

#include "exec_stub.h"
#include "fixture.h"

namespace {

class IgnoreMagic : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        exec_stub::begin();
    }
    uint32_t run() { return Line{{"ignore", "magic"}, {}}.run(cmd_custom_hidden_ignore_magic); }
};

TEST_F(IgnoreMagic, TouchesTheMarkerThroughTheShellEachTime)
{
    EXPECT_EQ(run(), 0u);
    exec_stub::g_status = 1; // the shell's failure is not looked at
    EXPECT_EQ(run(), 0u);
    ASSERT_EQ(exec_stub::count(), 2);
    for (const exec_stub::Exec &e : exec_stub::g_record->execs) {
        if (e.ready == 0)
            break;
        EXPECT_STREQ(e.path, "/bin/sh");
        EXPECT_EQ(e.argc, 3);
        EXPECT_EQ(std::vector<std::string>(e.args, e.args + 3),
                  (std::vector<std::string>{"sh", "-c", "cd /tmp;touch pass_magic"}));
    }
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_TRUE(simhost::store_log().empty());
}

} // namespace

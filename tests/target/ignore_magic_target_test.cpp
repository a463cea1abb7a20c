// "ignore magic" on the switch's file system: the marker file it leaves under /tmp.
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "sandbox.h"

namespace {

class IgnoreMagicOnTarget : public HostTest {
protected:
    uint32_t run() { return Line{{"ignore", "magic"}, {}}.run(cmd_custom_hidden_ignore_magic); }
};

TEST_F(IgnoreMagicOnTarget, LeavesOneEmptyMarkerEachTime)
{
    unlink("/tmp/pass_magic"); // a run before this one in the same sandbox may have left it
    ASSERT_FALSE(sandbox::exists("/tmp/pass_magic"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run(), 0u);
        struct stat st = {};
        ASSERT_EQ(stat("/tmp/pass_magic", &st), 0) << "run " << i;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_EQ(printed(), "");
}

} // namespace

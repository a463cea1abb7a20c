// The global running-configuration hook and the writer contract.
#include "fixture.h"

namespace {

using SaveHook = HostTest;

// The hook passes on the stream and raises g_cmdIsDiff once it has written a line, even for an
// empty banner.
TEST_F(SaveHook, FactoryStateWritesOnlyTheBannerLine)
{
    MemStream out;
    EXPECT_EQ(cmd_korvo_custom_save(out.file()), 0u);
    EXPECT_EQ(out.text(), " banner motd \"\"\n");
    EXPECT_EQ(g_cmdIsDiff, 1u);
}

TEST_F(SaveHook, SystemWriterWritesNothingAndLeavesTheFlag)
{
    MemStream out;
    g_cmdIsDiff = 0;
    EXPECT_EQ(cmd_kv_sys_save(out.file()), 0u);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_cmdIsDiff, 0u);
    // Starting from 7 as well as 0 shows the writer neither clears the flag nor turns it into 1.
    g_cmdIsDiff = 7; // writers never clear or read the flag
    EXPECT_EQ(cmd_kv_sys_save(out.file()), 0u);
    EXPECT_EQ(g_cmdIsDiff, 7u);
}

TEST_F(SaveHook, BannerReadFailureIsReturnedWithNothingWritten)
{
    simhost::fail_store_open(CFG_ID_MOTD, 77);
    MemStream out;
    EXPECT_EQ(cmd_korvo_custom_save(out.file()), 77u);
    EXPECT_EQ(out.text(), "");
    // Nothing here sets the flag first, so this relies on it being 0 when the test starts.
    EXPECT_EQ(g_cmdIsDiff, 0u);
    EXPECT_TRUE(simhost::store_balanced());
}

} // namespace

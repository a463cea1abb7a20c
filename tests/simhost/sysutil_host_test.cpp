// Host services behind the system utilities: file services, system MAC address, SNMP.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "board.h"
#include "files.h"
#include "fixture.h"
#include "snmp.h"
#include "sysmac.h"

namespace {

using HostServices = HostTest;

// Gives each test its own directory, because these services act on real files. Paths are relative,
// so the working directory must stay the same until TearDown.
class FileServices : public HostTest {
protected:
    // A private directory in the working directory (the build tree), never the machine's /tmp.
    void SetUp() override
    {
        HostTest::SetUp();
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array, and the final name is copied from it afterwards.
        char tmpl[] = "file_services.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf " + dir_;
        ASSERT_EQ(system(cmd.c_str()), 0);
        HostTest::TearDown();
    }
    std::string path(const char *name) { return dir_ + "/" + name; }
    std::string dir_;
};

// The result reads the opposite way to a boolean: 0 means present, and a missing file gives
// E_NO_FILE.
TEST_F(FileServices, ExistAnswersZeroForAPresentFile)
{
    std::string lock = path("lock");
    EXPECT_EQ(sal_util_file_exist(lock.c_str()), int32_t{simhost::E_NO_FILE});
    EXPECT_EQ(sal_util_file_touch(lock.c_str()), 0u);
    EXPECT_EQ(sal_util_file_exist(lock.c_str()), 0);
    EXPECT_EQ(sal_util_file_exist(dir_.c_str()), 0); // a directory exists too
    // Every call is logged in order, including the lookup that failed: exist, touch, exist, exist.
    // Index 1 is therefore the touch.
    ASSERT_EQ(simhost::file_log().size(), 4u);
    EXPECT_EQ(simhost::file_log()[1].kind, simhost::FileCall::Touch);
    EXPECT_EQ(simhost::file_log()[1].path, lock);
}

TEST_F(FileServices, TouchCreatesEmptyAndKeepsExistingContent)
{
    std::string file = path("kept");
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("321\n", f);
    fclose(f);
    EXPECT_EQ(sal_util_file_touch(file.c_str()), 0u);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The four bytes of "321\n" are still there, so touching did not truncate the file.
    EXPECT_EQ(st.st_size, 4);

    // Touch does not create missing parent directories; it fails with the generic error.
    EXPECT_EQ(sal_util_file_touch(path("missing/dir/file").c_str()), uint32_t{simhost::E_GENERIC});
    // An injected fault returns its own code and must leave the disk untouched, as the access
    // check confirms.
    simhost::fail_file_touch(path("refused"), 47);
    EXPECT_EQ(sal_util_file_touch(path("refused").c_str()), 47u);
    EXPECT_NE(access(path("refused").c_str(), F_OK), 0);
}

TEST_F(HostServices, SystemMacIsTheBoardAddress)
{
    uint8_t mac[6] = {};
    ASSERT_EQ(sal_sys_macAddr_get(mac), 0u);
    char text[32];
    ASSERT_EQ(sys_util_mac2Str(mac, text), 0u);
    EXPECT_EQ(std::string(text), simhost::kFactoryMac);

    // The address is looked up again on each call, so a changed `ethaddr` shows in the next read
    // without a reset.
    ASSERT_EQ(sal_sys_bdinfoVar_set("ethaddr", "02:00:00:00:00:07"), 0u);
    ASSERT_EQ(sal_sys_macAddr_get(mac), 0u);
    EXPECT_EQ(mac[0], 0x02);
    EXPECT_EQ(mac[5], 0x07);
    // Counts the two address reads; formatting the address as text does not add to it.
    EXPECT_EQ(simhost::system_mac_calls(), 2u);
}

TEST_F(HostServices, MacTextStyleChangesOnlyTheWrittenText)
{
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
    char text[32];
    // Sets the separator and turns upper case off. The same bytes are formatted again after the
    // reset, which brings back colons and capitals.
    simhost::set_mac_text_style({'-', false});
    ASSERT_EQ(sys_util_mac2Str(mac, text), 0u);
    EXPECT_EQ(std::string(text), "00-11-22-aa-bb-cc");
    simhost::reset();
    ASSERT_EQ(sys_util_mac2Str(mac, text), 0u);
    EXPECT_EQ(std::string(text), "00:11:22:AA:BB:CC");
}

TEST_F(HostServices, SnmpFactoryStateIsEnabled)
{
    uint32_t enabled = 0;
    EXPECT_EQ(sal_snmp_enable_get(&enabled), 0u);
    EXPECT_EQ(enabled, 1u);
    // With SNMP enabled from the start, a trap can be sent without any setup and its text is
    // recorded.
    EXPECT_EQ(sal_snmp_systemTrap_send("text"), 0u);
    ASSERT_EQ(simhost::snmp_traps().size(), 1u);
    EXPECT_EQ(simhost::snmp_traps()[0].text, "text");
}

} // namespace

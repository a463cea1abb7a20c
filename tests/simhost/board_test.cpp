// The simulated board: MAC text, port lists, information stores and firmware partitions.
#include <cstring>

#include "board.h"
#include "fixture.h"

namespace {

using Board = HostTest;

TEST_F(Board, MacTextParsesLooselyAndPrintsCanonically)
{
    struct Case {
        const char *text;
        const char *canonical; // null: refused
    };
    // One or two hex digits per group are accepted, in either case, with exactly six groups and
    // colons between them; surrounding blanks are not skipped.
    const Case cases[] = {
        {"00:11:22:aa:bb:cc", "00:11:22:AA:BB:CC"},
        {"0:1:2:a:B:c", "00:01:02:0A:0B:0C"},
        {"FF:FF:FF:FF:FF:FF", "FF:FF:FF:FF:FF:FF"},
        {"00:11:22:33:44", nullptr},
        {"00:11:22:33:44:55:66", nullptr},
        {"00:11:22:33:44:555", nullptr},
        {"00-11-22-33-44-55", nullptr},
        {"00:11::33:44:55", nullptr},
        {"00:11:22:33:44:5g", nullptr},
        {" 00:11:22:33:44:55", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        // The nines are a marker: a refused text must not have written to the buffer.
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        uint32_t rc = sys_util_str2Mac(c.text, mac);
        if (c.canonical == nullptr) {
            EXPECT_EQ(rc, simhost::E_INVALID) << c.text;
            EXPECT_EQ(mac[0], 9) << c.text; // left alone
            continue;
        }
        EXPECT_EQ(rc, 0u) << c.text;
        char text[32] = "";
        EXPECT_EQ(sys_util_mac2Str(mac, text), 0u) << c.text;
        EXPECT_STREQ(text, c.canonical);
    }
    // Makes the parser return a chosen code, here for a text that is otherwise valid.
    simhost::fail_str2mac(7);
    uint8_t mac[6];
    EXPECT_EQ(sys_util_str2Mac("00:11:22:33:44:55", mac), 7u);
}

TEST_F(Board, PortListsUseTheHostsNames)
{
    // 56 ports: ge1-ge48 are 0-47, xe1-xe8 are 48-55.
    struct Case {
        const char *word;
        std::vector<uint32_t> ports; // empty and ok: empty list
        bool ok;
    };
    // Names count from 1 and ports from 0, so ge47 is port 46. The end of a range may repeat the
    // prefix or leave it out; a reversed range, an empty item and capital letters are refused.
    const Case cases[] = {
        {"ge1-4,ge7", {0, 1, 2, 3, 6}, true},
        {"ge47-ge48,xe1", {46, 47, 48}, true},
        {"xe8", {55}, true},
        {"", {}, true},
        {"ge4-1", {}, false},
        {"ge57", {}, false},
        {"ge1,,ge2", {}, false},
        {"GE1", {}, false},
    };
    for (const Case &c : cases) {
        // The argument array needs writable characters, so the literal is copied first.
        std::string word = c.word;
        char *argv[] = {word.data(), nullptr};
        custom_lpm_t mask;
        // Filling the mask with set bits shows whether the call clears it; a parser that merely
        // added ports would fail the comparison.
        memset(&mask, 0xA5, sizeof mask);
        uint32_t rc = cmd_util_portlist_get(1, argv, 0, &mask);
        if (!c.ok) {
            EXPECT_NE(rc, 0u) << c.word;
            continue;
        }
        EXPECT_EQ(rc, 0u) << c.word;
        custom_lpm_t want{};
        // Port 55 goes into word 55 / 32 = 1 as bit 55 % 32 = 23.
        for (uint32_t p : c.ports)
            want.bits[p / 32] |= 1u << (p % 32);
        EXPECT_EQ(memcmp(&mask, &want, sizeof mask), 0) << c.word;
    }
    custom_lpm_t mask;
    memset(&mask, 0xA5, sizeof mask);
    // With a count of 0 there is no word to read, so the null array is acceptable and the mask is
    // still cleared.
    EXPECT_EQ(cmd_util_portlist_get(0, nullptr, 0, &mask), 0u); // no list word: no ports
    EXPECT_EQ(mask.bits[0], 0u);
}

TEST_F(Board, InformationStoresRecordEveryCall)
{
    EXPECT_EQ(simhost::board_info("ethaddr"), std::string(simhost::kFactoryMac));
    EXPECT_EQ(sal_sys_sysinfoVar_set("sn", "ABC"), 0u);
    // The next write answers 12 and leaves the value at "ABC", but it is still logged, so the log
    // holds attempts and not just successes.
    simhost::fail_system_info_set(12);
    EXPECT_EQ(sal_sys_sysinfoVar_set("sn", "DEF"), 12u);
    EXPECT_EQ(simhost::system_info("sn"), "ABC");
    ASSERT_EQ(simhost::system_info_log().size(), 2u);
    EXPECT_EQ(simhost::system_info_log()[1].second, "DEF");
    // Reading the address above left no entry; the two stores keep separate logs.
    EXPECT_TRUE(simhost::board_info_log().empty());
}

TEST_F(Board, PartitionHeadersAndSelection)
{
    simhost::set_partition(1, {1, 86400, 123, "1.2.3"});
    simhost::set_selected_partition(1);
    // The 9 is no valid answer here, so the 1 found afterwards must have come from the call.
    uint32_t sel = 9, word = 0, created = 0, size = 0;
    char version[32];
    EXPECT_EQ(sal_sys_dualImageCurrSel_get(&sel), 0u);
    EXPECT_EQ(sel, 1u);
    ASSERT_EQ(sal_sys_fwImageHdrInfo_get(1, &word, &created, &size, version), 0u);
    EXPECT_EQ(created, 86400u);
    EXPECT_EQ(size, 123u);
    // The version area starts with a 4-byte tag and the text follows it, so readers must skip to
    // offset 4.
    EXPECT_EQ(memcmp(version, simhost::kVersionAreaTag, 4), 0);
    EXPECT_STREQ(version + 4, "1.2.3");

    simhost::fail_partition(0, simhost::E_IMAGE_HEADER);
    // Cleared because the earlier call left 86400 here; a failed read must leave it at 0.
    created = 0;
    EXPECT_EQ(sal_sys_fwImageHdrInfo_get(0, &word, &created, &size, version), 46u);
    EXPECT_EQ(created, 0u);

    simhost::fail_selection(3);
    sel = 7;
    EXPECT_EQ(sal_sys_dualImageCurrSel_get(&sel), 3u);
    EXPECT_EQ(sel, 7u);
}

TEST_F(Board, DevicesAnswerTheirRequestsAndResetToFactory)
{
    drv_req_t req{};
    req.smiArg1 = 3;
    req.smiArg2 = 0x10;
    req.smiData = 0xBEEF;
    ASSERT_EQ(glue_util_ioctl(DRV_SMI_WRITE, &req), 0u);
    EXPECT_EQ(simhost::smi_register(3, 0x10), 0xBEEFu);
    // Swapping the two arguments finds nothing, which shows that both are used and in this order.
    EXPECT_EQ(simhost::smi_register(0x10, 3), 0u);
    simhost::set_reset_button_level(0);
    ASSERT_EQ(glue_util_ioctl(DRV_RSTBTN_STATUS_GET, &req), 0u);
    EXPECT_EQ(req.rstBtnStatus, 0u);
    // Ports run from 0 to the count less one, so the count itself is the first invalid port.
    req.port = simhost::port_count();
    EXPECT_EQ(glue_util_ioctl(DRV_CUSTOM_PORT_FLAG_SET, &req), simhost::E_INVALID);

    simhost::reset();
    EXPECT_EQ(simhost::smi_register(3, 0x10), 0u);
    // The level was set to 0 above; 1 is the state after a reset.
    EXPECT_EQ(simhost::board().rstBtnLevel, 1u);
}

} // namespace

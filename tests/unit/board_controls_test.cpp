// Board controls and the hidden manufacturing commands, seen from the driver channel and the
// board's information stores.
#include <cstring>
#include <functional>
#include <map>

#include "board.h"
#include "custom/sal.h"
#include "fixture.h"

namespace {

// The bytes are copied with memcpy because a byte buffer gives no promise of alignment for a
// uint32_t read through a cast. The offset is in bytes and is not checked, so offset + 4 must stay
// within the request.
uint32_t word_at(const simhost::DriverRequest &r, size_t offset)
{
    uint32_t w;
    memcpy(&w, r.bytes.data() + offset, sizeof w);
    return w;
}

// The request carries exactly `words` (byte offset -> value); every other byte is zero.
void expect_request(const simhost::DriverRequest &r, uint32_t code, const std::map<size_t, uint32_t> &words)
{
    EXPECT_EQ(r.code, code);
    // Walking the request word by word also catches stray values: with {{12, 1}}, offset 12 must
    // hold 1 and offsets 0, 4, 8, 16 and so on must hold 0. Keys have to be multiples of 4 below
    // sizeof(drv_req_t), or the loop passes them by unchecked.
    for (size_t off = 0; off < sizeof(drv_req_t); off += 4) {
        auto it = words.find(off);
        EXPECT_EQ(word_at(r, off), it == words.end() ? 0u : it->second) << "code " << code << " offset " << off;
    }
}

class BoardControls : public HostTest {
protected:
    // Callers clear the log and then make one driver call, because back() needs a non-empty log.
    // The size check is an EXPECT since a fatal ASSERT cannot be used in a function that returns a
    // value.
    const simhost::DriverRequest &only_request()
    {
        const auto &log = simhost::driver_log();
        EXPECT_EQ(log.size(), 1u);
        return log.back();
    }
};

TEST_F(BoardControls, SettersFillTheirWordsOnly)
{
    struct Case {
        const char *name;
        std::function<uint32_t()> call;
        uint32_t code;
        std::map<size_t, uint32_t> words;
    };
    const Case cases[] = {
        {"led test mode", [] { return sal_swctrl_system_led_TestMode_set(1); }, 1027, {{12, 1}}},
        {"system led mode", [] { return sal_swctrl_system_led_mode_set(0xA1); }, 1028, {{8, 0xA1}}},
        {"port led mode", [] { return sal_swctrl_poe_led_mode_set(9); }, 1101, {{8, 9}}},
        {"button function", [] { return sal_system_rstbtnfunc_set(0xB2); }, 1102, {{16, 0xB2}}},
        {"smi write", [] { return sal_smi_write_set(7, 0xBEEF, 0x1F); }, 1104, {{72, 7}, {76, 0xBEEF}, {80, 0x1F}}},
        {"cpu rate limit", [] { return sal_cpu_rateLimit_set(300); }, 1039, {{4, 300}}},
    };
    // Each row runs twice, first accepted and then refused. The log is cleared before the accepted
    // call, so only_request() sees that call's request alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        simhost::clear_driver_log();
        EXPECT_EQ(c.call(), 0u);
        expect_request(only_request(), c.code, c.words);

        simhost::fail_driver(c.code, 77);
        EXPECT_EQ(c.call(), 77u); // the driver's code, unchanged
        simhost::fail_driver(c.code, 0);
    }
    // These values come from the simulated board, so they show that the requests took effect and
    // were not merely well formed. For the SMI row the value is the middle argument: 0xBEEF lands
    // in the register found by the first and third, 7 and 0x1F.
    EXPECT_EQ(simhost::board().sysLedTestMode, 1u);
    EXPECT_EQ(simhost::smi_register(7, 0x1F), 0xBEEFu);
    EXPECT_EQ(simhost::board().cpuRateLimit, 300u);
}

TEST_F(BoardControls, GettersAnswerFromTheirWordAndLeaveTheOutputAloneOnFailure)
{
    // The three answers in the table are planted here: 0xCAFE, 0x80 and 5. The last goes in
    // through the setter, and the test stops if that fails, as the first row would then have
    // nothing to read back.
    simhost::set_smi_register(3, 0x10, 0xCAFE);
    simhost::set_reset_button_level(0x80);
    ASSERT_EQ(sal_swctrl_system_led_mode_set(5), 0u);
    struct Case {
        const char *name;
        // The SMI getter takes its output between two other arguments, so its row wraps it in a
        // lambda to fit this signature.
        std::function<uint32_t(uint32_t *)> call;
        uint32_t code;
        std::map<size_t, uint32_t> words;
        uint32_t answer;
    };
    const Case cases[] = {
        {"system led mode", sal_swctrl_system_led_mode_get, 1091, {}, 5},
        {"button status", sal_system_rstbtn_get, 1103, {}, 0x80},
        {"smi read", [](uint32_t *out) { return sal_smi_write_get(3, out, 0x10); }, 1105, {{72, 3}, {80, 0x10}},
         0xCAFE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        simhost::clear_driver_log();
        // 0x5555 differs from the three expected answers, so a getter that returns 0 without
        // writing its output is caught.
        uint32_t out = 0x5555;
        EXPECT_EQ(c.call(&out), 0u);
        EXPECT_EQ(out, c.answer);
        expect_request(only_request(), c.code, c.words);

        simhost::fail_driver(c.code, 78);
        out = 0x5555;
        EXPECT_EQ(c.call(&out), 78u);
        EXPECT_EQ(out, 0x5555u);
        simhost::fail_driver(c.code, 0);

        // The earlier calls left requests in the log. Once it is cleared, an empty log proves that
        // the null check comes before the driver is asked.
        simhost::clear_driver_log();
        EXPECT_EQ(c.call(nullptr), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
        EXPECT_TRUE(simhost::driver_log().empty());
    }
}

class Hidden : public BoardControls {
protected:
    // Runs a hidden command with one argument word.
    uint32_t run(cmd_handler_fn handler, const std::string &arg)
    {
        // Clearing here makes only_request() and sent_word() speak of the latest command, however
        // many a test runs.
        simhost::clear_driver_log();
        return Line{{"mphidden", arg}, {arg}}.run(handler);
    }
    uint32_t sent_word(size_t offset) { return word_at(only_request(), offset); }
};

// An unknown word is not refused: "bogus" sends mode 0, the same as "auto". "linkAct" and
// "linkSpeed" share their first four letters and part at the fifth, which is why plain "link" gets
// neither 8 nor 9.
TEST_F(Hidden, PortLedKeywordsMapToModes)
{
    const std::pair<const char *, uint32_t> cases[] = {
        {"auto", 0},     {"green", 2}, {"amber", 3}, {"off", 7},
        {"linkAct", 8},  {"linkSpeed", 9},
        {"link", 0},     // too short for the fifth character
        {"bogus", 0},
    };
    for (auto [word, mode] : cases) {
        EXPECT_EQ(run(cmd_custom_hidden_portled_set, word), 0u) << word;
        EXPECT_EQ(only_request().code, 1101u) << word;
        EXPECT_EQ(sent_word(8), mode) << word;
    }
}

// A prefix match in either direction would fail here: "10000" begins with "1000" yet gives 0
// instead of 6, and "1" begins "10" yet gives 0 instead of 4. The mode travels in the same request
// and word as the port LED keywords.
TEST_F(Hidden, ForcedLinkComparesWholeWords)
{
    const std::pair<const char *, uint32_t> cases[] = {
        {"10", 4}, {"100", 5}, {"1000", 6}, {"10000", 0}, {"1", 0}, {"", 0},
    };
    for (auto [word, mode] : cases) {
        EXPECT_EQ(run(cmd_custom_hidden_forcelinkled_set, word), 0u) << word;
        EXPECT_EQ(only_request().code, 1101u) << word;
        EXPECT_EQ(sent_word(8), mode) << word;
    }
}

TEST_F(Hidden, OnOffCommandsFillTheirWordAndIgnoreDriverFailures)
{
    struct Case {
        cmd_handler_fn handler;
        uint32_t code;
        size_t offset;
    };
    const Case cases[] = {
        {cmd_custom_hidden_sysled_set, 1027, 12},
        {cmd_custom_hidden_rstbtnfunc_set, 1102, 16},
    };
    for (const Case &c : cases) {
        // std::pair decays both literals to const char *, so the two pairs have one type and can
        // share a braced list.
        for (auto [word, value] : {std::pair{"on", 1u}, std::pair{"off", 0u}}) {
            EXPECT_EQ(run(c.handler, word), 0u);
            // For "off" the expected word is 0, so the whole request must be zero and the code
            // alone tells the commands apart.
            expect_request(only_request(), c.code, {{c.offset, value}});
        }
        simhost::fail_driver(c.code, 9);
        EXPECT_EQ(run(c.handler, "on"), 0u);
    }
    // A driver failure of the LED commands is not reported either.
    simhost::fail_driver(1101, 9);
    EXPECT_EQ(run(cmd_custom_hidden_portled_set, "green"), 0u);
    EXPECT_EQ(run(cmd_custom_hidden_forcelinkled_set, "100"), 0u);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(simhost::more_text(), "");
}

TEST_F(Hidden, ButtonStatusShowsThePinLevel)
{
    // 0x80000000 has bit 0 clear and is negative as a signed number, so a test of the lowest bit
    // or of "greater than 0" would wrongly show Low.
    const std::pair<uint32_t, const char *> cases[] = {{0, "Low"}, {1, "High"}, {0x80000000u, "High"}};
    for (auto [level, text] : cases) {
        simhost::set_reset_button_level(level);
        simhost::clear_more();
        EXPECT_EQ(run(cmd_custom_hidden_rstbtn_get, "status"), 0u);
        EXPECT_EQ(simhost::more_text(), std::string("Reset GPIO pin status:    ") + text + "\n");
    }
    // No pin was read: no level is shown and the driver's code is the result.
    simhost::fail_driver(1103, 31);
    simhost::clear_more();
    EXPECT_EQ(run(cmd_custom_hidden_rstbtn_get, "status"), 31u);
    EXPECT_EQ(simhost::more_text(), "");
}

TEST_F(Hidden, MacAddressIsStoredInCanonicalForm)
{
    // Each group becomes two upper-case digits: "0" turns into "00" and "1a" into "1A".
    EXPECT_EQ(run(cmd_custom_hidden_mac_set, "0:1a:2B:3c:4d:5e"), 0u);
    EXPECT_EQ(simhost::board_info("ethaddr"), "00:1A:2B:3C:4D:5E");
    ASSERT_EQ(simhost::board_info_log().size(), 1u);
    EXPECT_EQ(simhost::board_info_log()[0].first, "ethaddr");
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(simhost::driver_log().empty());
}

TEST_F(Hidden, MacAddressRefusals)
{
    struct Case {
        const char *word;
        std::function<void()> fault;
        uint32_t result;
        const char *message;
    };
    // The result alone does not tell whether an address was stored. The two group addresses, with
    // the low bit of the first octet set, return 0 and are refused by message, while the all-zero
    // address returns 201 in silence.
    const Case cases[] = {
        {"00:00:00:00:00:00", nullptr, 201, ""},
        {"01:00:5e:00:00:01", nullptr, 0, "MAC:01:00:5E:00:00:01: Illegal MAC address\n"},
        {"ff:ff:ff:ff:ff:ff", nullptr, 0, "MAC:FF:FF:FF:FF:FF:FF: Illegal MAC address\n"},
        {"00:11:22:33:44", nullptr, simhost::E_INVALID, ""},
        {"00:11:22:33:44:55", [] { simhost::fail_mac2str(41); }, 41, ""},
        {"00:11:22:33:44:55", [] { simhost::fail_board_info_set(42); }, 42, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The reset has to come before the row's fault is set. It drops the previous row's fault,
        // and done later it would also wipe out the new one.
        simhost::reset();
        if (c.fault)
            c.fault();
        EXPECT_EQ(run(cmd_custom_hidden_mac_set, c.word), c.result);
        EXPECT_EQ(printed(), c.message);
        EXPECT_EQ(simhost::board_info("ethaddr"), std::string(simhost::kFactoryMac));
        // Only the row with result 42 gets as far as the store, so one attempt is logged there
        // even though the factory address stays.
        EXPECT_EQ(simhost::board_info_log().size(), c.result == 42 ? 1u : 0u);
    }
}

TEST_F(Hidden, SerialNumberIsStoredUnchanged)
{
    // The text has spaces, quotes, a slash, a semicolon and 319 characters in all, so escaping,
    // filtering or cutting to a short buffer would show in the comparison.
    const std::string sn = "SN 0042/\"x\";rm -rf " + std::string(300, 'z');
    EXPECT_EQ(run(cmd_custom_hidden_sn_set, sn), 0u);
    EXPECT_EQ(simhost::system_info("sn"), sn);
    simhost::fail_system_info_set(43);
    EXPECT_EQ(run(cmd_custom_hidden_sn_set, "other"), 43u);
    EXPECT_EQ(simhost::system_info("sn"), sn);
}

} // namespace

// Device identity: default SNMP engine identifier, own-address check, spanning-tree trap.
#include <cstdio>
#include <cstring>
#include <string>

#include "board.h"
#include "custom/sal.h"
#include "fixture.h"
#include "sal/identity.h"
#include "snmp.h"
#include "sysmac.h"

namespace {

// The calls under test return uint32_t, so the code is converted once here and every comparison is
// between equal types.
constexpr uint32_t kFail = static_cast<uint32_t>(CUSTOM_E_FAIL);

// The enterprise field the build chose: its number with bit 31 set, eight upper-case digits.
std::string enterprise_field()
{
    // Eight digits and the terminator fill the nine bytes exactly. Braces around the number make a
    // constant that does not fit 32 bits a compile error instead of a silent cut. A number of 1,
    // for example, gives "80000001".
    char field[9];
    snprintf(field, sizeof field, "%08X", uint32_t{CUSTOM_ENTERPRISE_NUMBER} | 0x80000000u);
    return field;
}

class EngineId : public HostTest {
protected:
    // The identifier as written into a 32-byte buffer filled with '#'; "#" when nothing was.
    std::string engine_id(uint32_t expected_rc = 0)
    {
        // The fill leaves no zero byte behind, so the terminator that ends the returned string has
        // to come from the call itself.
        memset(out_buf, '#', sizeof out_buf);
        EXPECT_EQ(sal_snmp_kvdefaultEngineId_get(out_buf), expected_rc);
        // This is the first byte beyond the stated size; it keeps its '#' whether the call
        // succeeded or refused.
        EXPECT_EQ(out_buf[SNMP_ENGINE_ID_SIZE], '#') << "wrote past the stated size";
        // A written identifier starts with a hexadecimal digit, so a leading '#' can only mean
        // that the buffer was left alone.
        return out_buf[0] == '#' ? "#" : std::string(out_buf);
    }
    char out_buf[32];
};

TEST_F(EngineId, EnterpriseFieldFormatOctetAndMacDigits)
{
    simhost::set_system_mac("00:11:22:AA:BB:CC");
    std::string id = engine_id();
    // Eight enterprise digits, two for the format octet and twelve for the address make the 22
    // characters checked next.
    EXPECT_EQ(id, enterprise_field() + "03" + "001122AABBCC");
    EXPECT_EQ(id.size(), 22u);
    EXPECT_NE(std::stoul(id.substr(0, 8), nullptr, 16) & 0x80000000u, 0u);
}

TEST_F(EngineId, DigitsFollowTheHostsLetterCase)
{
    simhost::set_system_mac("00:11:22:AA:BB:CC");
    // The host now writes lower-case digits. They are copied as they come, while the enterprise
    // field keeps its own upper case.
    simhost::set_mac_text_style({':', false});
    EXPECT_EQ(engine_id(), enterprise_field() + "03" + "001122aabbcc");
}

TEST_F(EngineId, MacTextWithoutColonsIsRefused)
{
    // The host call succeeds for each of these separators; it is the library that turns the text
    // down, before it writes to the caller's buffer.
    for (char separator : {'-', '.', ' '}) {
        SCOPED_TRACE(separator);
        simhost::set_mac_text_style({separator, true});
        EXPECT_EQ(engine_id(kFail), "#");
    }
}

TEST_F(EngineId, HostFailuresAreReturnedAndNothingIsWritten)
{
    simhost::fail_system_mac(41);
    EXPECT_EQ(engine_id(41), "#");
    // Zero disarms the first failure. Otherwise 41 would come back again and the text conversion
    // would not be reached.
    simhost::fail_system_mac(0);
    simhost::fail_mac2str(42);
    EXPECT_EQ(engine_id(42), "#");
    // The conversion failure is still armed here, so getting the null code instead of 42 shows
    // that the pointer is checked first.
    EXPECT_EQ(sal_snmp_kvdefaultEngineId_get(nullptr), static_cast<uint32_t>(CUSTOM_E_NULL_PTR));
}

TEST(EngineIdDigits, TakesTwoCharactersBetweenColons)
{
    struct Case {
        const char *text;
        const char *digits; // null: refused
    };
    const Case cases[] = {
        {"00:11:22:AA:BB:CC", "001122AABBCC"},
        {"00:11:22:aa:bb:cc and more", "001122aabbcc"}, // text after the sixth pair is ignored
        {"00:11:22:AA:BB:C", nullptr},
        {"00:11:22:AA:BB", nullptr},
        {"0:11:22:AA:BB:CC", nullptr},
        {"00-11-22-AA-BB-CC", nullptr},
        {"001122AABBCC", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        // Twelve digits and a terminator need 13 bytes. The starting text shows that a refused
        // input leaves the output as it was, with no partial digits.
        char digits[13] = "untouched";
        bool ok = custom::identity::mac_text_digits(c.text, digits);
        EXPECT_EQ(ok, c.digits != nullptr) << c.text;
        EXPECT_STREQ(digits, ok ? c.digits : "untouched") << c.text;
    }
    // A zero inside the text ends it, as it would for a C text.
    char digits[13] = "untouched";
    // The explicit length of 17 carries the view past the zero. It equals the length of a good
    // address, so the length alone cannot be what refuses this text.
    EXPECT_FALSE(custom::identity::mac_text_digits(std::string_view("00:11:22:AA:\0B:CC", 17), digits));
}

class MacCheck : public HostTest {
protected:
    // A result of 0 means the address is free to use; kFail means it falls in the switch's own
    // block.
    struct Case {
        const char *mac;
        uint32_t result;
    };
    void expect_all(const char *system_mac, uint32_t ports, std::initializer_list<Case> cases)
    {
        simhost::set_system_mac(system_mac);
        simhost::set_port_count(ports);
        for (const Case &c : cases)
            EXPECT_EQ(sal_sys_mac_check(c.mac), c.result) << c.mac << " against " << system_mac << ", "
                                                          << ports << " ports";
    }
};

TEST_F(MacCheck, BlockRunsFromSystemAddressOverPortsMinusSeven)
{
    // 28 ports minus 7 give 21 addresses, 0x10 to 0x24 in the last byte, so 0x25 is the first one
    // free. The last three rows change a higher byte each, which shows that the first three bytes
    // must match and that the lower three are compared as one number.
    expect_all("00:11:22:00:00:10", 28,
               {{"00:11:22:00:00:10", kFail},
                {"00:11:22:00:00:1A", kFail},
                {"00:11:22:00:00:24", kFail},
                {"00:11:22:00:00:25", 0},
                {"00:11:22:00:00:0F", 0},
                {"00:11:23:00:00:10", 0},
                {"01:11:22:00:00:10", 0},
                {"00:11:22:00:01:10", 0}});
}

TEST_F(MacCheck, BlockStopsAtTheEndOfThe24BitRange)
{
    // The 21 addresses would run 19 past FF:FF:FF. Wrapping round would take in 00:00:00 to
    // 00:00:12, and carrying into the upper half would take in 00:11:23:00:00:00; the rows expect
    // neither.
    expect_all("00:11:22:FF:FF:FE", 28,
               {{"00:11:22:FF:FF:FE", kFail},
                {"00:11:22:FF:FF:FF", kFail},
                {"00:11:22:FF:FF:FD", 0},
                {"00:11:23:00:00:00", 0},
                {"00:11:22:00:00:00", 0},
                {"00:11:22:00:00:0B", 0}});
}

TEST_F(MacCheck, SmallPortCounts)
{
    // With 8 ports the block is the system address alone.
    expect_all("00:11:22:00:00:10", 8,
               {{"00:11:22:00:00:10", kFail}, {"00:11:22:00:00:11", 0}, {"00:11:22:00:00:0F", 0}});
    // Fewer than 8 leave no block; the bound must not wrap round to take every higher address.
    expect_all("00:11:22:00:00:00", 4,
               {{"00:11:22:00:00:00", 0}, {"00:11:22:00:00:01", 0}, {"00:11:22:FF:FF:FF", 0}});
}

TEST_F(MacCheck, HostFailuresAreReturned)
{
    EXPECT_EQ(sal_sys_mac_check("not a mac"), uint32_t{simhost::E_INVALID});
    simhost::fail_str2mac(43);
    EXPECT_EQ(sal_sys_mac_check("00:11:22:00:00:10"), 43u);
    // Disarmed so that 44 can only come from reading the system address.
    simhost::fail_str2mac(0);
    simhost::fail_system_mac(44);
    EXPECT_EQ(sal_sys_mac_check("00:11:22:00:00:10"), 44u);
}

TEST_F(MacCheck, TextsOf128CharactersOrMoreAreRefusedUnread)
{
    // 127 characters still reach the host's reader, which finds no address in them.
    EXPECT_EQ(sal_sys_mac_check(std::string(127, 'A').c_str()), uint32_t{simhost::E_INVALID});
    for (size_t len : {128u, 129u, 4096u}) {
        // The text starts with a well-formed address and is padded with blanks to the exact
        // length, 111 of them for 128, so that the length is the reason for the refusal.
        std::string text = "00:11:22:33:44:00" + std::string(len - 17, ' ');
        EXPECT_EQ(sal_sys_mac_check(text.c_str()), kFail) << len << " characters";
    }
    EXPECT_EQ(sal_sys_mac_check(nullptr), kFail);
    // The count covers the 127-character call as well: the caller's text has to be read
    // successfully before the system address is asked for.
    EXPECT_EQ(simhost::system_mac_calls(), 0u);
}

class StpTrap : public HostTest {};

TEST_F(StpTrap, NamesPortAndState)
{
    // The position in this list is the state number passed to the call.
    const char *names[] = {"Disabled", "Blocking", "Learning", "Forwarding"};
    for (int32_t state = 0; state < 4; ++state)
        EXPECT_EQ(sal_custom_snmp_stpTopChg_trap(3, state), 0u);
    const auto &traps = simhost::snmp_traps();
    // Asserted before the loop because the trap index also picks from the four names. Port 3
    // appears as ge4, since port numbers start at 0 and names at 1.
    ASSERT_EQ(traps.size(), 4u);
    for (size_t i = 0; i < traps.size(); ++i)
        EXPECT_EQ(traps[i].text, std::string("257 STP-W-PORTSTATUS: ge4:STP-Status-") + names[i]);
}

TEST_F(StpTrap, SnmpStateDecidesWhetherAnythingIsSent)
{
    // Disabled SNMP counts as success: the setting is asked for once and no trap follows.
    simhost::set_snmp_enabled(false);
    EXPECT_EQ(sal_custom_snmp_stpTopChg_trap(0, 3), 0u);
    EXPECT_EQ(simhost::snmp_enable_calls(), 1u);
    EXPECT_TRUE(simhost::snmp_traps().empty());

    simhost::set_snmp_enabled(true);
    // If the setting cannot be read, its error goes back to the caller and nothing is sent, even
    // though SNMP is enabled.
    simhost::fail_snmp_enable(45);
    EXPECT_EQ(sal_custom_snmp_stpTopChg_trap(0, 3), 45u);
    EXPECT_TRUE(simhost::snmp_traps().empty());

    simhost::fail_snmp_enable(0);
    // A trap that fails to go out is different: the host's 46 is seen only in the trap log, and
    // the caller still gets 0.
    simhost::fail_snmp_trap(46);
    EXPECT_EQ(sal_custom_snmp_stpTopChg_trap(0, 3), 0u);
    ASSERT_EQ(simhost::snmp_traps().size(), 1u);
    EXPECT_EQ(simhost::snmp_traps()[0].result, 46u);
}

TEST_F(StpTrap, StateWithoutANameSendsNothing)
{
    // 4 is the first number past the names. The negative and extreme values must not be used as an
    // index either.
    for (int32_t state : {4, 5, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(sal_custom_snmp_stpTopChg_trap(0, state), 0u) << state;
    EXPECT_TRUE(simhost::snmp_traps().empty());
}

} // namespace

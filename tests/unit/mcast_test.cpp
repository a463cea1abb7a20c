// Multicast snooping defaults: the VLAN record, the emptied router-port lists, the order
// of the host calls and where a failure stops them.
#include <array>
#include <cstring>
#include <string>
#include <tuple>

#include "cases.h"
#include "custom/sal.h"
#include "fixture.h"
#include "mcast.h"

namespace {

using simhost::McastService;
using Words = std::array<uint32_t, 3>;

// A plain array member has no == of its own; as std::array the three words can be compared and
// printed in one expectation.
Words words(const sys_router_portlist_t &list) { return {list.bits[0], list.bits[1], list.bits[2]}; }
// The reverse of words(). Bit n of word w stands for port 32 * w + n, so bit 7 of the second word
// is port 39.
sys_router_portlist_t list_of(Words w) { return {{w[0], w[1], w[2]}}; }

// One row for each protocol. The two entry points share the sequence of host calls and differ in
// the ipType they pass, 0 for IGMP and 1 for MLD.
struct Protocol {
    const char *name;
    uint32_t (*set_to_default)(uint32_t vid);
    uint32_t ipType;
};
const Protocol kProtocols[] = {
    {"IGMP", sal_custom_igmp_set_to_default, 0},
    {"MLD", sal_custom_mld_set_to_default, 1},
};

class McastDefaults : public HostTest, public ::testing::WithParamInterface<Protocol> {};

TEST_P(McastDefaults, VlanRecordCarriesTheProtocolDefaults)
{
    const Protocol &p = GetParam();
    // The lowest and the highest VLAN number that can be assigned.
    for (uint32_t vid : {1u, 4094u}) {
        // Without this, log[0] in the second round would still be the call for VLAN 1.
        simhost::clear_mcast_log();
        ASSERT_EQ(p.set_to_default(vid), 0u);
        const auto &log = simhost::mcast_log();
        ASSERT_FALSE(log.empty());
        ASSERT_EQ(log[0].service, McastService::VlanSet);
        // The record is compared as 24 raw words, 96 bytes, so a change in any of those fields is
        // caught. Its layout therefore matters: a field added, moved or resized in the record
        // means this list must follow.
        std::array<uint32_t, 24> got;
        memcpy(got.data(), &log[0].vlan, sizeof got);
        // Only the first two words vary, with the VLAN and the IP version; the rest are the same
        // for both protocols.
        const std::array<uint32_t, 24> want = {vid, p.ipType, 0, 0, 1, 0, 0, 0, 0, 0, 0, 260,
                                               260, 2, 2, 10, 10, 125, 125, 1, 1, 2, 2, 255};
        EXPECT_EQ(got, want) << "VLAN " << vid;
        ASSERT_TRUE(simhost::mcast_vlan(vid, p.ipType).settings.has_value());
    }
}

TEST_P(McastDefaults, CallsInOrderForTheVlanAndIpVersion)
{
    const Protocol &p = GetParam();
    ASSERT_EQ(p.set_to_default(77), 0u);
    // The settings are written first, then the current router ports are read, because the two
    // lists sent afterwards are built from what was read.
    const McastService order[] = {McastService::VlanSet, McastService::RouterGet, McastService::StaticPortSet,
                                  McastService::ForbidPortSet};
    const auto &log = simhost::mcast_log();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].service, order[i]) << "call " << i;
        EXPECT_EQ(log[i].vid, 77u) << "call " << i;
        EXPECT_EQ(log[i].ipType, p.ipType) << "call " << i;
    }
}

TEST_P(McastDefaults, RouterPortListsAreEmptied)
{
    const Protocol &p = GetParam();
    // Static ports 3 and 5, and forbidden port 39, which lies in the second word, so that clearing
    // only the first word would show up.
    simhost::set_router_ports(10, p.ipType, list_of({1u << 3 | 1u << 5, 0, 0}), list_of({0, 1u << 7, 0}));
    // 1 - ipType picks the other protocol's entry for the same VLAN; it gets different bits so
    // that a mix-up is noticed.
    simhost::set_router_ports(10, 1 - p.ipType, list_of({1, 0, 0}), list_of({2, 0, 0}));
    simhost::clear_mcast_log();
    ASSERT_EQ(p.set_to_default(10), 0u);
    const auto &log = simhost::mcast_log();
    // Entries 2 and 3 are the static and the forbidden list, in the order fixed by the test above.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(words(log[2].ports), (Words{0, 0, 0}));
    EXPECT_EQ(words(log[3].ports), (Words{0, 0, 0}));
    EXPECT_EQ(words(simhost::mcast_vlan(10, p.ipType).staticRouterPorts), (Words{0, 0, 0}));
    EXPECT_EQ(words(simhost::mcast_vlan(10, p.ipType).forbiddenRouterPorts), (Words{0, 0, 0}));
    // The other IP version of the same VLAN is left alone.
    EXPECT_EQ(words(simhost::mcast_vlan(10, 1 - p.ipType).staticRouterPorts), (Words{1, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(, McastDefaults, ::testing::ValuesIn(kProtocols), RowName());

// Bits the host reports beyond the last logical port show which ports the library cleared.
struct PortCount {
    // allPorts has one bit set for each port of the switch, starting at bit 0 of the first word.
    const char *name;
    uint32_t ports;
    Words allPorts;
};

// The counts sit inside a word, exactly on a word's end, across two words and at the full 96 bits.
// For 52 ports the first word is full and the second holds 20 bits, 0x000FFFFF.
const PortCount kPortCounts[] = {
    {"28 ports", 28, {0x0FFFFFFF, 0, 0}},
    {"32 ports", 32, {0xFFFFFFFF, 0, 0}},
    {"52 ports", 52, {0xFFFFFFFF, 0x000FFFFF, 0}},
    {"96 ports", 96, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
};

class McastPorts : public HostTest, public ::testing::WithParamInterface<PortCount> {};

TEST_P(McastPorts, ClearsExactlyTheLogicalPorts)
{
    const PortCount &c = GetParam();
    // Every bit starts set, so each bit found cleared afterwards was cleared by the library.
    const Words every = {~0u, ~0u, ~0u};
    simhost::set_port_count(c.ports);
    simhost::set_router_ports(1, 0, list_of(every), list_of(every));
    simhost::clear_mcast_log();
    ASSERT_EQ(sal_custom_igmp_set_to_default(1), 0u);
    const auto &log = simhost::mcast_log();
    ASSERT_EQ(log.size(), 4u);
    // What remains is the complement of the port mask. With 28 ports the first word keeps
    // 0xF0000000 and the other two stay full; with 96 nothing is left.
    const Words left = {~c.allPorts[0], ~c.allPorts[1], ~c.allPorts[2]};
    EXPECT_EQ(words(log[2].ports), left);
    EXPECT_EQ(words(log[3].ports), left);
}

INSTANTIATE_TEST_SUITE_P(, McastPorts, ::testing::ValuesIn(kPortCounts), RowName());

// Port 3 is set in both lists beforehand, so a list that was not written can be told from one that
// was emptied.
const Words kSeeded = {1u << 3, 0, 0};

// callsMade includes the failing call. The last three fields describe the host's state afterwards.
struct FailingCall {
    const char *name;
    McastService failing;
    size_t callsMade;
    bool settingsStored;
    Words staticLeft;
    Words forbiddenLeft;
};

// Nothing is rolled back. When the forbidden list fails, the settings and the emptied static list
// are already stored, and only the forbidden list keeps port 3.
const FailingCall kFailingCalls[] = {
    {"vlan set", McastService::VlanSet, 1, false, kSeeded, kSeeded},
    {"router get", McastService::RouterGet, 2, true, kSeeded, kSeeded},
    {"static port set", McastService::StaticPortSet, 3, true, kSeeded, kSeeded},
    {"forbid port set", McastService::ForbidPortSet, 4, true, {0, 0, 0}, kSeeded},
};

class McastFailure : public HostTest, public ::testing::WithParamInterface<std::tuple<Protocol, FailingCall>> {};

TEST_P(McastFailure, FirstFailureEndsTheCallsAndIsReturned)
{
    const auto &[p, c] = GetParam();
    simhost::set_router_ports(5, p.ipType, list_of(kSeeded), list_of(kSeeded));
    simhost::fail_mcast(c.failing, 90);
    EXPECT_EQ(p.set_to_default(5), 90u);
    const auto &log = simhost::mcast_log();
    ASSERT_EQ(log.size(), c.callsMade);
    // The host logs a call even when it fails, so the failing one must be the last entry.
    EXPECT_EQ(log.back().service, c.failing);
    const auto &state = simhost::mcast_vlan(5, p.ipType);
    EXPECT_EQ(state.settings.has_value(), c.settingsStored);
    EXPECT_EQ(words(state.staticRouterPorts), c.staticLeft);
    EXPECT_EQ(words(state.forbiddenRouterPorts), c.forbiddenLeft);
}

INSTANTIATE_TEST_SUITE_P(, McastFailure,
                         ::testing::Combine(::testing::ValuesIn(kProtocols), ::testing::ValuesIn(kFailingCalls)),
                         [](const auto &info) {
                             // Both parts are needed: each failing call occurs once per protocol,
                             // and test names must be unique within a suite.
                             return case_name(std::string(std::get<0>(info.param).name) + " " +
                                              std::get<1>(info.param).name);
                         });

} // namespace

// Multicast snooping defaults of one VLAN, for IGMP and MLD alike.
#include <cstring>

#include "custom/host.h"
#include "custom/sal.h"

namespace {

enum IpType : uint32_t { kIgmp = 0, kMld = 1 };

constexpr uint32_t kListPorts = 32 * sizeof(sys_router_portlist_t::bits) / sizeof(uint32_t);

// The protocol defaults (RFC 2236, 3376, 2710, 3810), in seconds where they are times.
constexpr uint32_t kRobustness = 2;
constexpr uint32_t kQueryInterval = 125;
constexpr uint32_t kQueryResponseInterval = 10;
constexpr uint32_t kLastMemberQueryInterval = 1;
constexpr uint32_t kLastMemberQueryCount = 2;
constexpr uint32_t kGroupMembershipInterval = kRobustness * kQueryInterval + kQueryResponseInterval;
constexpr uint32_t kOtherQuerierPresentInterval = kRobustness * kQueryInterval + kQueryResponseInterval / 2;
static_assert(kGroupMembershipInterval == 260 && kOtherQuerierPresentInterval == 255);

// The host keeps each timing setting in two adjacent words.
void set_pair(uint32_t (&pair)[2], uint32_t value)
{
    pair[0] = value;
    pair[1] = value;
}

sal_mcast_vlan_t default_vlan(uint32_t vid, uint32_t ipType)
{
    sal_mcast_vlan_t vlan;
    memset(&vlan, 0, sizeof vlan);
    vlan.vid = vid;
    vlan.ipType = ipType;
    vlan.hostSetting[2] = 1; // word 4
    set_pair(vlan.groupMembershipInterval, kGroupMembershipInterval);
    set_pair(vlan.robustness, kRobustness);
    set_pair(vlan.queryResponseInterval, kQueryResponseInterval);
    set_pair(vlan.queryInterval, kQueryInterval);
    set_pair(vlan.lastMemberQueryInterval, kLastMemberQueryInterval);
    set_pair(vlan.lastMemberQueryCount, kLastMemberQueryCount);
    vlan.otherQuerierPresentInterval = kOtherQuerierPresentInterval;
    return vlan;
}

// Every logical port 0 to ports - 1; a count beyond the list's room fills it.
sys_router_portlist_t all_ports(uint32_t ports)
{
    sys_router_portlist_t list = {};
    if (ports > kListPorts)
        ports = kListPorts;
    for (uint32_t w = 0; w < ports / 32; ++w)
        list.bits[w] = ~0u;
    if (ports % 32 != 0)
        list.bits[ports / 32] = (1u << (ports % 32)) - 1;
    return list;
}

sys_router_portlist_t without(const sys_router_portlist_t &list, const sys_router_portlist_t &removed)
{
    sys_router_portlist_t out = {};
    for (size_t w = 0; w < sizeof out.bits / sizeof out.bits[0]; ++w)
        out.bits[w] = list.bits[w] & ~removed.bits[w];
    return out;
}

// Writes the default settings, then clears every logical port from the static and the
// forbidden router-port lists. The first failing host call ends it; nothing is undone.
uint32_t set_to_default(uint32_t vid, uint32_t ipType)
{
    const sal_mcast_vlan_t vlan = default_vlan(vid, ipType);
    uint32_t rc = sal_mcast_vlan_set(&vlan);
    if (rc != CUSTOM_OK)
        return rc;

    const sys_router_portlist_t every = all_ports(sys_logic_port_num_ret());
    sal_mcast_router_t router;
    memset(&router, 0, sizeof router);
    router.ipType = ipType;
    router.vid = vid;
    rc = sal_mcast_router_get(&router);
    if (rc != CUSTOM_OK)
        return rc;

    rc = sal_mcast_router_static_port_set(vid, ipType, without(router.staticRouterPorts, every));
    if (rc != CUSTOM_OK)
        return rc;
    return sal_mcast_router_forbid_port_set(vid, ipType, without(router.forbiddenRouterPorts, every));
}

} // namespace

CUSTOM_API uint32_t sal_custom_igmp_set_to_default(uint32_t vid)
{
    return set_to_default(vid, kIgmp);
}

CUSTOM_API uint32_t sal_custom_mld_set_to_default(uint32_t vid)
{
    return set_to_default(vid, kMld);
}

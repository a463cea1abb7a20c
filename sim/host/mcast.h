// Multicast snooping: per VLAN and IP version (0 IGMP, 1 MLD), the snooping settings and
// the static and forbidden router-port lists, with a log of every call.
#ifndef SIMHOST_MCAST_H
#define SIMHOST_MCAST_H

#include <cstdint>
#include <optional>
#include <vector>

#include "custom/host.h"

namespace simhost {

struct McastVlanState {
    std::optional<sal_mcast_vlan_t> settings;  // unset until the first sal_mcast_vlan_set
    sys_router_portlist_t staticRouterPorts{};
    sys_router_portlist_t forbiddenRouterPorts{};
};

enum class McastService { VlanSet, RouterGet, StaticPortSet, ForbidPortSet };

struct McastCall {
    McastService service;
    uint32_t vid;
    uint32_t ipType;
    sal_mcast_vlan_t vlan;          // VlanSet: the record as passed
    sys_router_portlist_t ports;    // StaticPortSet, ForbidPortSet: the list as passed
    uint32_t result;
};

const McastVlanState &mcast_vlan(uint32_t vid, uint32_t ipType);
void set_router_ports(uint32_t vid, uint32_t ipType, sys_router_portlist_t staticPorts,
                      sys_router_portlist_t forbiddenPorts);
const std::vector<McastCall> &mcast_log();
void clear_mcast_log();
// The service answers code and changes nothing; 0 clears.
void fail_mcast(McastService service, uint32_t code);

void mcast_reset();

} // namespace simhost

#endif

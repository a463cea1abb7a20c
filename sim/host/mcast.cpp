// Multicast snooping store and call log.
#include <map>
#include <utility>

#include "faults.h"
#include "mcast.h"
#include "records.h"
#include "simhost.h"

// Keeps multicast snooping state in memory and answers the library's calls from it. Each service
// looks up its fault first, touches the state only when there is none, and logs the call with its
// result either way. What the set calls store, mcast_vlan shows and the router get call returns.
// The size checks matter because these records are copied whole between the library and the store.
static_assert(sizeof(sal_mcast_vlan_t) == simhost::host::kMcastVlanBytes, "sal_mcast_vlan_t is not the host's VLAN record");
static_assert(sizeof(sal_mcast_router_t) == simhost::host::kMcastRouterBytes, "sal_mcast_router_t is not the host's router record");
static_assert(sizeof(sys_router_portlist_t) == simhost::host::kRouterPortListBytes,
              "sys_router_portlist_t is not the host's router port list");

namespace simhost {
namespace {

struct Mcast {
    // Keyed by VLAN and IP version, so VLAN 10 with type 0 and VLAN 10 with type 1 are separate
    // entries.
    std::map<std::pair<uint32_t, uint32_t>, McastVlanState> vlans;
    Records<McastCall> log;
    Faults<McastService> faults;
};

Mcast &mcast()
{
    static Mcast m;
    return m;
}

// Creates the entry on first use, even for a read, so an unknown VLAN reads as unset settings and
// empty lists. The reference stays good while other entries are added, but not past mcast_reset.
McastVlanState &vlan_state(uint32_t vid, uint32_t ipType) { return mcast().vlans[{vid, ipType}]; }

uint32_t fault(McastService service) { return mcast().faults.of(service); }

uint32_t logged(McastCall call)
{
    mcast().log.add(call);
    return call.result;
}

// Shared by the static and forbidden calls; the service selects which list is replaced. The new
// list overwrites the old one rather than adding to it, and neither list is checked against the
// other.
uint32_t set_ports(McastService service, uint32_t vid, uint32_t ipType, sys_router_portlist_t ports)
{
    uint32_t rc = fault(service);
    if (rc == 0) {
        McastVlanState &v = vlan_state(vid, ipType);
        (service == McastService::StaticPortSet ? v.staticRouterPorts : v.forbiddenRouterPorts) = ports;
    }
    return logged({service, vid, ipType, {}, ports, rc});
}

} // namespace

const McastVlanState &mcast_vlan(uint32_t vid, uint32_t ipType) { return vlan_state(vid, ipType); }

// Sets both lists directly, past the faults and the log, so a prepared state does not show up as
// library calls.
void set_router_ports(uint32_t vid, uint32_t ipType, sys_router_portlist_t staticPorts,
                      sys_router_portlist_t forbiddenPorts)
{
    McastVlanState &v = vlan_state(vid, ipType);
    v.staticRouterPorts = staticPorts;
    v.forbiddenRouterPorts = forbiddenPorts;
}

const std::vector<McastCall> &mcast_log() { return mcast().log.entries(); }
void clear_mcast_log() { mcast().log.clear(); }

void fail_mcast(McastService service, uint32_t code) { mcast().faults.set(service, code); }

void mcast_reset() { mcast() = Mcast{}; }

} // namespace simhost

using namespace simhost;

extern "C" uint32_t sal_mcast_vlan_set(const sal_mcast_vlan_t *vlan)
{
    if (vlan == nullptr)
        return E_INVALID;
    // A null record returns before this and leaves no log entry, as there is no VLAN to log.
    uint32_t rc = fault(McastService::VlanSet);
    if (rc == 0)
        vlan_state(vlan->vid, vlan->ipType).settings = *vlan;
    return logged({McastService::VlanSet, vlan->vid, vlan->ipType, *vlan, {}, rc});
}

extern "C" uint32_t sal_mcast_router_get(sal_mcast_router_t *router)
{
    if (router == nullptr)
        return E_INVALID;
    uint32_t rc = fault(McastService::RouterGet);
    if (rc == 0) {
        // The caller fills in vid and ipType beforehand; they select the entry. Only the two port
        // lists are written back, and on a fault the record is left as it was.
        const McastVlanState &v = vlan_state(router->vid, router->ipType);
        router->staticRouterPorts = v.staticRouterPorts;
        router->forbiddenRouterPorts = v.forbiddenRouterPorts;
    }
    // The lists handed out are not logged; the entry's ports stay empty for this service.
    return logged({McastService::RouterGet, router->vid, router->ipType, {}, {}, rc});
}

extern "C" uint32_t sal_mcast_router_static_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports)
{
    return set_ports(McastService::StaticPortSet, vid, ipType, ports);
}

extern "C" uint32_t sal_mcast_router_forbid_port_set(uint32_t vid, uint32_t ipType, sys_router_portlist_t ports)
{
    return set_ports(McastService::ForbidPortSet, vid, ipType, ports);
}

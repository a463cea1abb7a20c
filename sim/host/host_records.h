// The records the host shares with the library, as the host defines them. The simulated
// host sizes its store records, its driver request and the buffers it fills from these
// figures, never from the library's headers: a library whose records differ from the
// host's fails here as it would on the switch.
#ifndef SIMHOST_HOST_RECORDS_H
#define SIMHOST_HOST_RECORDS_H

#include <cstddef>
#include <cstdint>

namespace simhost::host {

// Logical ports: at most the room of a router port list.
constexpr uint32_t kMaxLogicalPorts = 96;

// The records of the configuration store.
struct StoreRecord {
    uint32_t id;
    size_t bytes;
    const char *name;
};

constexpr uint32_t kExampleRecord = 25;
constexpr uint32_t kPoeRecord = 33;
constexpr uint32_t kBannerRecord = 34;

constexpr StoreRecord kStoreRecords[] = {
    {kExampleRecord, 4 + 4 * kMaxLogicalPorts, "example feature"}, // a flag, then one per logical port
    {kPoeRecord, 900, "PoE"},
    {kBannerRecord, 256, "banner"},
};

// Record 33 as the store lays it out, for its factory contents.
struct PoeRecord {
    uint16_t powerBudget;    // 0.1 W
    uint16_t padding;
    uint32_t classMode[64];  // 1 class-base, 2 user-defined
    uint32_t adminState[64];
    uint32_t priority[64];   // 0 low .. 3 critical
    uint16_t powerLimit[64]; // 0.2 W
};
static_assert(sizeof(PoeRecord) == 900);
static_assert(offsetof(PoeRecord, classMode) == 4);
static_assert(offsetof(PoeRecord, adminState) == 260);
static_assert(offsetof(PoeRecord, priority) == 516);
static_assert(offsetof(PoeRecord, powerLimit) == 772);

// Factory PoE settings: 410 W, and on ports 0-47 class-base, enabled, low priority, 31 W.
constexpr uint32_t kPoePorts = 48;
constexpr uint16_t kFactoryBudget = 4100;
constexpr uint32_t kFactoryClassMode = 1;
constexpr uint32_t kFactoryAdminState = 1;
constexpr uint32_t kFactoryPriority = 0;
constexpr uint16_t kFactoryLimit = 155;

// The other records and buffers that cross the boundary.
constexpr size_t kDriverRequestBytes = 84;
constexpr size_t kPortNameBytes = 8;       // sys_port_lPort2uStr, terminator included
constexpr size_t kLogTargetBytes = 272;    // sal_log_target_set
constexpr size_t kMcastVlanBytes = 96;     // sal_mcast_vlan_set
constexpr size_t kMcastRouterBytes = 176;  // sal_mcast_router_get
constexpr size_t kRouterPortListBytes = 12;

} // namespace simhost::host

#endif

// The driver's packet-to-CPU switch for the access-point services (request 1029).
#ifndef SIMHOST_PKT_TO_CPU_H
#define SIMHOST_PKT_TO_CPU_H

#include <cstdint>

#include "simhost.h"

namespace simhost {

constexpr uint32_t kPktToCpuRequest = 1029;

extern const DeviceModel pkt_to_cpu_model;

// The setting last accepted (0 at factory state).
uint32_t pkt_to_cpu();

} // namespace simhost

#endif

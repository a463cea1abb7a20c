// The units of the simulated host that later features plug in.
#ifndef SIMHOST_DEVICES_H
#define SIMHOST_DEVICES_H

#include <vector>

#include "simhost.h"

namespace simhost {

// Every device model behind the driver channel, in the order they are asked whether
// they claim a request code.
const std::vector<const DeviceModel *> &device_models();

// Factory-state hooks of the host-service units (board stores, SNMP, logs, ...), run by reset().
const std::vector<void (*)()> &service_resets();

} // namespace simhost

#endif

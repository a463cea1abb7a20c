// The simulated devices behind the driver channel.
#ifndef SIMHOST_DEVICES_H
#define SIMHOST_DEVICES_H

#include <vector>

#include "simhost.h"

namespace simhost {

// Every device model, in the order they are asked whether they claim a request code.
const std::vector<const DeviceModel *> &device_models();

} // namespace simhost

#endif

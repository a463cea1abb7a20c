// The list of simulated devices; each device unit adds its model here.
#include "devices.h"

namespace simhost {

const std::vector<const DeviceModel *> &device_models()
{
    static const std::vector<const DeviceModel *> models = {};
    return models;
}

} // namespace simhost

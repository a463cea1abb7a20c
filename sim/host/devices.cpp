// Registry of the simulated host's units. Each unit adds one line to its list; keep the
// lists sorted by unit name so that additions do not collide.
#include "devices.h"

namespace simhost {

const std::vector<const DeviceModel *> &device_models()
{
    static const std::vector<const DeviceModel *> models = {
    };
    return models;
}

const std::vector<void (*)()> &service_resets()
{
    static const std::vector<void (*)()> resets = {
    };
    return resets;
}

} // namespace simhost

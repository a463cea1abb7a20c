// Registry of the simulated host's units. Each unit adds one line to its list; keep the
// lists sorted by unit name so that additions do not collide.
#include "devices.h"

#include "board.h"
#include "files.h"
#include "log_services.h"
#include "mcast.h"
#include "pkt_to_cpu.h"
#include "poe_controller.h"
#include "snmp.h"
#include "sysmac.h"

namespace simhost {

const std::vector<const DeviceModel *> &device_models()
{
    static const std::vector<const DeviceModel *> models = {
        &kBoardModel,
        &pkt_to_cpu_model,
        &poe::device(),
    };
    return models;
}

const std::vector<void (*)()> &service_resets()
{
    static const std::vector<void (*)()> resets = {
        board_reset,
        files_reset,
        log_services_reset,
        mcast_reset,
        snmp_reset,
        sysmac_reset,
    };
    return resets;
}

} // namespace simhost

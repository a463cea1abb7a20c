// Packet-to-CPU switch: request 1029 carries 0 or 1 in the word `value`.
#include "pkt_to_cpu.h"

namespace simhost {
namespace {

uint32_t state = 0;

bool claims(uint32_t code) { return code == kPktToCpuRequest; }

uint32_t request(uint32_t, drv_req_t *req)
{
    if (req->value > 1)
        return E_INVALID;
    state = req->value;
    return 0;
}

void reset_state() { state = 0; }

} // namespace

const DeviceModel pkt_to_cpu_model = {"pkt-to-cpu", claims, request, reset_state};

uint32_t pkt_to_cpu() { return state; }

} // namespace simhost

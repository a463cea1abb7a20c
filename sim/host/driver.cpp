// Driver channel: request log, fault injection and the simulated devices behind it.
#include <cstring>

#include "devices.h"
#include "faults.h"
#include "records.h"
#include "simhost.h"

// The device models read and answer the library's record through its fields: it must be
// the host's request, byte for byte.
static_assert(sizeof(drv_req_t) == simhost::host::kDriverRequestBytes, "drv_req_t is not the host's driver request");

namespace simhost {
namespace {

struct Driver {
    Records<DriverRequest> log;
    Faults<uint32_t> failByCode;
    std::function<uint32_t(uint32_t, const drv_req_t &)> fault;
    std::function<uint32_t(uint32_t, drv_req_t &)> standIn;
};

Driver &driver()
{
    static Driver d;
    return d;
}

// Asks the models in list order and the first that claims the code gets the request, so when two
// claim the same code the earlier one hides the later.
const DeviceModel *model_for(uint32_t code)
{
    for (const DeviceModel *m : device_models())
        if (m->claims(code))
            return m;
    return nullptr;
}

uint32_t injected_fault(uint32_t code, const drv_req_t &req)
{
    Driver &d = driver();
    // A code set by fail_driver wins, and the fault function is then not called at all for that
    // request.
    if (uint32_t rc = d.failByCode.of(code); rc != 0)
        return rc;
    return d.fault ? d.fault(code, req) : 0;
}

} // namespace

void driver_reset()
{
    // A fresh Driver drops both installed functions along with the log and the faults, so a caller
    // that needs them must set them again after a reset.
    driver() = Driver{};
    for (const DeviceModel *m : device_models())
        m->reset();
}

const std::vector<DriverRequest> &driver_log() { return driver().log.entries(); }
size_t driver_requests_dropped() { return driver().log.dropped(); }
void clear_driver_log() { driver().log.clear(); }

void fail_driver(uint32_t code, uint32_t err) { driver().failByCode.set(code, err); }

void set_driver_fault(std::function<uint32_t(uint32_t, const drv_req_t &)> fault)
{
    driver().fault = std::move(fault);
}

void set_driver_stand_in(std::function<uint32_t(uint32_t, drv_req_t &)> stand_in)
{
    driver().standIn = std::move(stand_in);
}

} // namespace simhost

using namespace simhost;

extern "C" uint32_t glue_util_ioctl(uint32_t code, drv_req_t *req)
{
    DriverRequest entry{code, {}, 0};
    if (req != nullptr)
        memcpy(entry.bytes.data(), req, entry.bytes.size());
    // A null request keeps this result, reaches no fault or device, and is still logged.
    uint32_t rc = E_INVALID;
    if (req != nullptr) {
        rc = injected_fault(code, *req);
        if (rc == 0 && driver().standIn) {
            rc = driver().standIn(code, *req);
        } else if (rc == 0) {
            const DeviceModel *m = model_for(code);
            rc = m != nullptr ? m->request(code, req) : E_NOT_SUPPORTED;
        }
    }
    entry.result = rc;
    driver().log.add(entry);
    return rc;
}

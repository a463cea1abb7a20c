// Example feature: driver requests for the two flags, and the system functions that check
// a value, tell the driver and only then write the record. Nothing is rolled back when the
// record write fails after the driver accepted.
#include "custom/cfg.h"
#include "custom/sal.h"
#include "sal/request.h"

using custom::sal::query_field;
using custom::sal::send_field;
using custom::sal::WordRequest;

namespace {

// The four requests share the member value; only the command tells port from global and set from
// get.
constexpr WordRequest kPortFlagSet{DRV_CUSTOM_PORT_FLAG_SET, &drv_req_t::value};
constexpr WordRequest kPortFlagGet{DRV_CUSTOM_PORT_FLAG_GET, &drv_req_t::value};
constexpr WordRequest kGlobalFlagSet{DRV_CUSTOM_GLOBAL_FLAG_SET, &drv_req_t::value};
constexpr WordRequest kGlobalFlagGet{DRV_CUSTOM_GLOBAL_FLAG_GET, &drv_req_t::value};

// Names the port only; the flag travels in value, which send_field fills and query_field reads
// back.
drv_req_t port_request(uint32_t lport)
{
    drv_req_t req{};
    req.port = lport;
    return req;
}

// Ports count from 0, so with 28 ports 27 passes and 28 is refused; a count of 0 refuses every
// port.
bool port_valid(uint32_t lport)
{
    return lport < sys_logic_port_num_ret();
}

// The flag is unsigned: 0 and 1 pass, and a caller's -1 arrives as a huge number and fails.
bool flag_valid(uint32_t flag)
{
    return flag <= 1;
}

} // namespace

// Does no range check of its own; sal_custom_portEnableExample_set checks both arguments before it
// calls this.
CUSTOM_API uint32_t _ioctl_custom_portEnableExample_set(uint32_t lport, uint32_t flag)
{
    return send_field(kPortFlagSet, port_request(lport), flag);
}

CUSTOM_API uint32_t _ioctl_custom_portEnableExample_get(uint32_t lport, uint32_t *out)
{
    return query_field(kPortFlagGet, port_request(lport), out);
}

CUSTOM_API uint32_t _ioctl_custom_enableExample_set(uint32_t flag)
{
    return send_field(kGlobalFlagSet, {}, flag);
}

CUSTOM_API uint32_t _ioctl_custom_enableExample_get(uint32_t *out)
{
    return query_field(kGlobalFlagGet, {}, out);
}

CUSTOM_API uint32_t sal_custom_enableExample_set(uint32_t flag)
{
    if (!flag_valid(flag))
        return CUSTOM_E_FLAG_RANGE;
    // The driver goes first, so a refusal leaves the record as it was and its code goes back to
    // the caller.
    uint32_t rc = _ioctl_custom_enableExample_set(flag);
    if (rc != CUSTOM_OK)
        return rc;
    return cfg_custom_enableExample_set(flag);
}

CUSTOM_API uint32_t sal_custom_enableExample_get(uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    // The answer comes from the record, not from the driver; _ioctl_custom_enableExample_get is
    // the one that asks the driver.
    return cfg_custom_enableExample_get(out);
}

CUSTOM_API uint32_t sal_custom_portEnableExample_set(uint32_t lport, uint32_t flag)
{
    // The port is checked before the flag, so a call with both wrong gets CUSTOM_E_PORT_RANGE.
    if (!port_valid(lport))
        return CUSTOM_E_PORT_RANGE;
    if (!flag_valid(flag))
        return CUSTOM_E_FLAG_RANGE;
    uint32_t rc = _ioctl_custom_portEnableExample_set(lport, flag);
    if (rc != CUSTOM_OK)
        return rc;
    return cfg_custom_portEnableExample_set(lport, flag);
}

CUSTOM_API uint32_t sal_custom_portEnableExample_get(uint32_t lport, uint32_t *out)
{
    if (!port_valid(lport))
        return CUSTOM_E_PORT_RANGE;
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    return cfg_custom_portEnableExample_get(lport, out);
}

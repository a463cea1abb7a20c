// Board controls: LEDs, reset button, SMI access and CPU rate limit. Each one is a single
// driver request carrying one word; range checks are the driver's.
#include "custom/sal.h"
#include "sal/request.h"

using custom::sal::query_field;
using custom::sal::send_field;
using custom::sal::WordRequest;

namespace {

// Pairs a driver command with the drv_req_t member that holds its word, so one send or query
// helper serves the whole table.
constexpr WordRequest kSysLedTestMode{DRV_SYS_LED_TESTMODE_SET, &drv_req_t::ledTestMode};
constexpr WordRequest kSysLedMode{DRV_SYS_LED_MODE_SET, &drv_req_t::ledMode};
// Same member as the set above; the command alone decides whether ledMode is written or answered.
constexpr WordRequest kSysLedModeQuery{DRV_SYS_LED_MODE_GET, &drv_req_t::ledMode};
constexpr WordRequest kPortLedMode{DRV_PORT_LED_MODE_SET, &drv_req_t::ledMode};
constexpr WordRequest kRstBtnFunc{DRV_RSTBTN_FUNC_SET, &drv_req_t::rstBtnFunc};
constexpr WordRequest kRstBtnStatus{DRV_RSTBTN_STATUS_GET, &drv_req_t::rstBtnStatus};
constexpr WordRequest kSmiWrite{DRV_SMI_WRITE, &drv_req_t::smiData};
constexpr WordRequest kSmiRead{DRV_SMI_READ, &drv_req_t::smiData};
constexpr WordRequest kCpuRateLimit{DRV_CPU_RATE_LIMIT_SET, &drv_req_t::value};

// Fills in just the address part; smiData stays zero here, and send_field or query_field works on
// it through the member pointer.
drv_req_t smi_address(uint32_t selector1, uint32_t selector2)
{
    drv_req_t req{};
    req.smiArg1 = selector1;
    req.smiArg2 = selector2;
    return req;
}

} // namespace

CUSTOM_API uint32_t sal_swctrl_system_led_TestMode_set(uint32_t mode)
{
    // The empty braces stand for a starting request with no address, as this control exists once
    // per switch.
    return send_field(kSysLedTestMode, {}, mode);
}

CUSTOM_API uint32_t sal_swctrl_system_led_mode_set(uint32_t mode)
{
    return send_field(kSysLedMode, {}, mode);
}

CUSTOM_API uint32_t sal_swctrl_system_led_mode_get(uint32_t *out)
{
    return query_field(kSysLedModeQuery, {}, out);
}

// Despite the poe in its name, this goes out as the port LED command.
CUSTOM_API uint32_t sal_swctrl_poe_led_mode_set(uint32_t mode)
{
    return send_field(kPortLedMode, {}, mode);
}

CUSTOM_API uint32_t sal_system_rstbtnfunc_set(uint32_t function)
{
    return send_field(kRstBtnFunc, {}, function);
}

CUSTOM_API uint32_t sal_system_rstbtn_get(uint32_t *out)
{
    return query_field(kRstBtnStatus, {}, out);
}

// The data word sits between the two selectors in the signature, but goes last to send_field; keep
// the order when editing.
CUSTOM_API uint32_t sal_smi_write_set(uint32_t selector1, uint32_t data, uint32_t selector2)
{
    return send_field(kSmiWrite, smi_address(selector1, selector2), data);
}

// Same argument order as the write, with out in the place of data.
CUSTOM_API uint32_t sal_smi_write_get(uint32_t selector1, uint32_t *out, uint32_t selector2)
{
    return query_field(kSmiRead, smi_address(selector1, selector2), out);
}

CUSTOM_API uint32_t sal_cpu_rateLimit_set(uint32_t rate)
{
    return send_field(kCpuRateLimit, {}, rate);
}

// "show poe": the budget, the allocated power and one line per PoE port, joining the
// port's settings from the PoE record with its live status and readings from the driver.
// Every text goes through the pager; a stop by the user ends the report with 0.
#include "cfg/poe.h"
#include "cmd/cmd_util.h"
#include "cmd/poe_text.h"
#include "custom/cfg.h"
#include "custom/sal.h"

using custom::cmd::shown;
using custom::cmd::port_name;
using namespace custom::cmd::poe;
using namespace custom::poe;

namespace {

// The record's settings of a port. A failed read keeps the previous port's values.
struct PortSettings {
    uint8_t classMode = 0;
    uint8_t limit = 0;
    uint8_t priority = 0;
    uint8_t adminState = 0;
};

void read_settings(uint32_t lport, PortSettings &s)
{
    cfg_kv_poe_class_get(lport, &s.classMode);
    cfg_kv_poe_limit_get(lport, &s.limit);
    cfg_kv_poe_priority_get(lport, &s.priority);
    cfg_kv_poe_adminstate_get(lport, &s.adminState);
}

struct PortReading {
    uint8_t status = 0;
    uint16_t voltage = 0;
    uint16_t current = 0;
    uint16_t info = 0;
    uint16_t power = 0;
    uint8_t poeClass = 0;
};

bool class_base(const PortSettings &s)
{
    return s.classMode == POE_CLASS_MODE_CLASS_BASE;
}

// The readings of a delivering port: voltage, current, power and, by class, the class.
bool page_readings(const PortSettings &s, const PortReading &r)
{
    if (!shown(xmore_out("%7.1lf", r.voltage * VOLTS_PER_STEP)) || !shown(xmore_out("      %7d  ", r.current)) ||
        !shown(xmore_out("   %7.1lf  ", watts_with_tenths(r.power))))
        return false;
    return class_base(s) ? shown(xmore_out("%7d ", r.poeClass)) : shown(xmore_out("      --   "));
}

bool page_port(uint32_t lport, const PortSettings &s, const PortReading &r)
{
    if (!shown(xmore_out("  %-6s  ", port_name(lport).text)) ||
        !shown(xmore_out("   %-7s", s.adminState == 1 ? "enable" : "disable")) ||
        !shown(xmore_out("    %-10s", name_of(kPriorityNames, s.priority))) ||
        !shown(xmore_out("    %-15s ", name_of(kLimitTypeNames, s.classMode))))
        return false;
    bool limit = class_base(s) ? shown(xmore_out("           "))
                               : shown(xmore_out("  %9d", static_cast<int>(watts_of_limit(s.limit))));
    if (!limit || !shown(xmore_out("          %-17s", name_of(kStatusNames, r.status))))
        return false;
    if (r.status == PW_DELIVERING && !page_readings(s, r))
        return false;
    return shown(xmore_out("\n"));
}

bool page_summary(uint16_t budget, uint16_t allocated)
{
    return shown(xmore_out("\nPowerBudget               :%6d(W)  \n", static_cast<int>(watts_of_deciwatts(budget)))) &&
           shown(xmore_out("Allocated Power           :%6.1lf(W)  \n", watts_with_tenths(allocated))) &&
           shown(xmore_out("  Port    |  State  |  Priority  | Power Limit Type | User Powerlimit(W) |   Status       "
                           "| Voltage(V) | Current(mA) | Power(W) | Class\n")) &&
           shown(xmore_out("----------+---------+------------+------------------+--------------------|----------------"
                           "|------------|-------------|----------|---------\n"));
}

// A failed driver query ends the report with its message and -1, unless the user stops the
// listing at the message: then the report has ended as the user asked, with 0.
uint32_t query_failed(const char *message)
{
    if (!shown(xmore_out("%s", message)))
        return CUSTOM_OK;
    return static_cast<uint32_t>(CUSTOM_E_FAIL);
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_poe_global_show)
{
    uint16_t budget = 0, aux = 0, allocated = 0;
    if (sal_poe_global_config_get(&budget, &aux, &allocated) != CUSTOM_OK)
        return query_failed("Error:Get global config of poe failed\n");
    if (!page_summary(budget, allocated))
        return CUSTOM_OK;
    PortSettings settings;
    for (uint32_t p = 0; before_uplinks(p, sys_logic_port_num_ret()); ++p) {
        if (p >= CUSTOM_POE_PORTS)
            continue;
        read_settings(p, settings);
        PortReading r;
        if (sal_poe_port_config_get(p, &r.status, &r.voltage, &r.current, &r.info, &r.power, &r.poeClass) != 0)
            return query_failed("Error: poe port measurements query get failed");
        if (!page_port(p, settings, r))
            return CUSTOM_OK;
    }
    xmore_out("\n");
    return CUSTOM_OK;
}

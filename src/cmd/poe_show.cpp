// "show poe": the budget, the allocated power and one line per PoE port, joining the
// port's settings from the PoE record with its live status and readings from the driver.
// Every text goes through the pager; a stop by the user ends the report with 0.
#include <cstdarg>

#include "cmd/cmd_util.h"
#include "cmd/poe_text.h"
#include "custom/cfg.h"
#include "custom/sal.h"

using custom::cmd::more_stopped;
using custom::cmd::port_name;
using namespace custom::cmd::poe;

namespace {

constexpr uint32_t kStatusDelivering = 2;
constexpr double kVoltsPerStep = 64.45 / 1000.0;

// One paged text; false once the user stopped the listing. The longest piece is the
// table's heading line.
__attribute__((format(printf, 1, 2))) bool page(const char *fmt, ...)
{
    char text[192];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return !more_stopped(xmore_out("%s", text));
}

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
    if (!page("%7.1lf", r.voltage * kVoltsPerStep) || !page("      %7d  ", r.current) ||
        !page("   %7.1lf  ", r.power / 10.0))
        return false;
    return class_base(s) ? page("%7d ", r.poeClass) : page("      --   ");
}

bool page_port(uint32_t lport, const PortSettings &s, const PortReading &r)
{
    if (!page("  %-6s  ", port_name(lport).text) || !page("   %-7s", s.adminState == 1 ? "enable" : "disable") ||
        !page("    %-10s", name_of(kPriorityNames, s.priority)) ||
        !page("    %-15s ", name_of(kLimitTypeNames, s.classMode)))
        return false;
    bool shown = class_base(s) ? page("           ") : page("  %9d", s.limit / 5);
    if (!shown || !page("          %-17s", name_of(kStatusNames, r.status)))
        return false;
    if (r.status == kStatusDelivering && !page_readings(s, r))
        return false;
    return page("\n");
}

// Ends the report: 0 when the user stopped it, else `rc`.
uint32_t end_report(bool shown, uint32_t rc)
{
    if (!shown)
        return CUSTOM_OK;
    return rc;
}

bool page_summary(uint16_t budget, uint16_t allocated)
{
    return page("\nPowerBudget               :%6d(W)  \n", budget / 10) &&
           page("Allocated Power           :%6.1lf(W)  \n", allocated / 10.0) &&
           page("  Port    |  State  |  Priority  | Power Limit Type | User Powerlimit(W) |   Status       "
                "| Voltage(V) | Current(mA) | Power(W) | Class\n") &&
           page("----------+---------+------------+------------------+--------------------|----------------"
                "|------------|-------------|----------|---------\n");
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_poe_global_show)
{
    (void)ctx, (void)unused, (void)argc, (void)argv;
    uint16_t budget = 0, aux = 0, allocated = 0;
    if (sal_poe_global_config_get(&budget, &aux, &allocated) != CUSTOM_OK)
        return end_report(page("Error:Get global config of poe failed\n"), CUSTOM_E_FAIL);
    if (!page_summary(budget, allocated))
        return CUSTOM_OK;
    // The table stops eight ports short of the count, where the host keeps its uplinks.
    PortSettings settings;
    for (uint32_t p = 0; p + 8 < sys_logic_port_num_ret(); ++p) {
        if (p >= CUSTOM_POE_PORTS)
            continue;
        read_settings(p, settings);
        PortReading r;
        if (sal_poe_port_config_get(p, &r.status, &r.voltage, &r.current, &r.info, &r.power, &r.poeClass) != 0)
            return end_report(page("Error: poe port measurements query get failed"), CUSTOM_E_FAIL);
        if (!page_port(p, settings, r))
            return CUSTOM_OK;
    }
    page("\n");
    return CUSTOM_OK;
}

// "poe power-budget", "poe state", "poe priority", "poe limit", "poe class-mode" and the
// class 1 tolerance. Typed values are decoded into the driver's units here; the sal layer
// tells the driver and keeps what it accepted. Every handler returns 0: failures are text.
//
// A negated line ("no ..." or "n ...") sets the factory default, the value that the
// running configuration leaves out, so that it reads back as no line at all.
#include "cfg/poe.h"
#include "cmd/cmd_util.h"
#include "cmd/poe_words.h"
#include "custom/cfg.h"
#include "custom/sal.h"

using custom::cmd::first_arg;
using custom::cmd::for_each_selected_port;
using custom::cmd::is_negated;
using custom::cmd::shown;
using custom::cmd::port_name;
using custom::cmd::print_port_error;
using namespace custom::cmd::poe;
using namespace custom::poe;

namespace {

constexpr uint32_t kBudgetAux = 60;

// ---- Numbers typed in watts, in the units of the record and the driver ----

uint32_t decode_limit(const char *word)
{
    return static_cast<uint8_t>(limit_of_watts(sys_util_str2ul_ret(word)));
}

uint32_t decode_budget(const char *word)
{
    return static_cast<uint16_t>(deciwatts_of_watts(static_cast<uint16_t>(sys_util_str2ul_ret(word))));
}

// ---- Per-port settings ----

using PortSetter = uint32_t (*)(uint32_t lport, uint32_t value);
using Decoder = uint32_t (*)(const char *word);

// The classification follows the class mode: on only when the limit follows the class.
uint32_t set_class_mode(uint32_t lport, uint32_t mode)
{
    uint32_t rc = sal_poe_power_th_type_config_set(lport, mode);
    if (rc != CUSTOM_OK)
        return rc;
    Classification c = mode == POE_CLASS_MODE_CLASS_BASE ? CLASSIFICATION_ON : CLASSIFICATION_OFF;
    return sal_poe_port_classification_type_config_set(lport, c);
}

// Sets every selected port to the same value. Ports without PoE are named on the pager,
// which the user may stop there; a refused port is reported and the others still set.
void set_selected_ports(PortSetter set, uint32_t value)
{
    for_each_selected_port([&](uint32_t p) {
        if (p >= CUSTOM_POE_PORTS)
            return shown(xmore_out("PoE is not supported on %s!\n", port_name(p).text));
        uint32_t rc = set(p, value);
        if (rc != CUSTOM_OK)
            print_port_error(p, rc);
        return true;
    });
}

// The value of a line: its default when negated, else the decoded word.
// False when a plain line carries no word.
bool line_value(cmd_ctx_t *ctx, uint32_t argc, char **argv, Decoder decode, uint32_t fallback,
                uint32_t *value)
{
    if (is_negated(ctx)) {
        *value = fallback;
        return true;
    }
    const char *word = first_arg(argc, argv);
    if (word == nullptr)
        return false;
    *value = decode(word);
    return true;
}

uint32_t run_port_command(cmd_ctx_t *ctx, uint32_t argc, char **argv, Decoder decode,
                          uint32_t fallback, PortSetter set)
{
    uint32_t value = 0;
    if (line_value(ctx, argc, argv, decode, fallback, &value))
        set_selected_ports(set, value);
    return CUSTOM_OK;
}

void set_budget(uint32_t budget)
{
    uint16_t allocated = 0, info1 = 0;
    uint8_t source = 0, info2 = 0;
    uint32_t rc = sal_poe_total_power_allocated_query_get(&allocated, &info1, &source, &info2);
    if (rc == CUSTOM_OK)
        rc = sal_poe_system_power_source_budget_set(source, budget, kBudgetAux);
    if (rc != CUSTOM_OK)
        xmore_out("Error:Set power budget of poe failed");
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_poe_powerbudget_set)
{
    uint32_t budget = 0;
    if (line_value(ctx, argc, argv, decode_budget, POE_DEFAULT_BUDGET, &budget))
        set_budget(budget);
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_poe_portAdminEnable_set)
{
    return run_port_command(ctx, argc, argv, decode_state, POE_DEFAULT_ADMIN_STATE, sal_poe_port_pse_enable_set);
}

CUSTOM_API CMD_HANDLER(cmd_custom_poe_portPriority_set)
{
    return run_port_command(ctx, argc, argv, decode_priority, POE_DEFAULT_PRIORITY, sal_poe_port_priority_config_set);
}

CUSTOM_API CMD_HANDLER(cmd_custom_poe_portPowerLimit_set)
{
    return run_port_command(ctx, argc, argv, decode_limit, POE_DEFAULT_LIMIT, sal_poe_port_maxpower_config_set);
}

CUSTOM_API CMD_HANDLER(cmd_custom_poe_limitMode_set)
{
    return run_port_command(ctx, argc, argv, decode_class_mode, POE_DEFAULT_CLASS_MODE, set_class_mode);
}

// Offered by no row: the host calls it by name with the tolerance as its first word.
CUSTOM_API CMD_HANDLER(cmd_custom_poe_class1_tolerance_set)
{
    const char *word = first_arg(argc, argv);
    if (word == nullptr)
        return CUSTOM_OK;
    uint32_t value = static_cast<uint8_t>(sys_util_str2ul_ret(word));
    if (sal_poe_system_class1_tolerance_set(value) != CUSTOM_OK)
        xmore_out("Error:Set class1 tolerance of poe failed");
    return CUSTOM_OK;
}

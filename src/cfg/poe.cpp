// PoE record accessors. They only store and fetch; the driver is told by the sal layer.
#include <cstring>

#include "cfg/poe.h"
#include "cfg/record.h"

using custom::cfg::with_record;

namespace {

using Record = cfg_poe_record_t;

template <typename Fn>
uint32_t with_poe(Fn &&fn)
{
    // Getters may pass a function that takes a const Record &, as the record handed over binds to
    // either form.
    return with_record<Record>(CFG_ID_POE, fn);
}

// PoE exists on the first 48 logical ports of those the switch has.
bool poe_port(uint32_t lport)
{
    // Both limits count: a 28-port switch accepts 0 to 27, a 52-port one 0 to 47.
    return lport < CUSTOM_POE_PORTS && lport < sys_logic_port_num_ret();
}

// Per-port values are 8 bits wide in use, whatever the width of their entry.
template <typename T>
uint32_t port_set(uint32_t lport, T (Record::*field)[CFG_POE_ENTRIES], uint32_t value)
{
    if (!poe_port(lport))
        return CUSTOM_E_PORT_RANGE;
    // Only the low 8 bits are kept, without an error: 300 is stored as 44.
    return with_poe([&](Record &rec) { (rec.*field)[lport] = static_cast<uint8_t>(value); });
}

// out must be a valid pointer, as it is not checked here. It stays untouched when the port is
// refused or the open fails, but is already written if only the close fails.
template <typename T>
uint32_t port_get(uint32_t lport, T (Record::*field)[CFG_POE_ENTRIES], uint8_t *out)
{
    if (!poe_port(lport))
        return CUSTOM_E_PORT_RANGE;
    return with_poe([&](const Record &rec) { *out = static_cast<uint8_t>((rec.*field)[lport]); });
}

} // namespace

CUSTOM_API uint32_t cfg_kv_poe_config_get(void *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    // Copies the whole record, so the buffer behind out needs room for sizeof(cfg_poe_record_t)
    // bytes.
    return with_poe([&](const Record &rec) { memcpy(out, &rec, sizeof rec); });
}

// The whole-switch loop stops short of the uplinks.
CUSTOM_API uint32_t cfg_kv_poe_config_set(uint32_t budget, uint32_t classMode, uint32_t limit, uint32_t priority,
                                          uint32_t adminState)
{
    // One open and close covers the budget and every port in the loop. On a 28-port switch that is
    // ports 0 to 19, since 19 + 8 is below 28 and 20 + 8 is not; the remaining entries keep their
    // old values.
    return with_poe([&](Record &rec) {
        rec.powerBudget = static_cast<uint16_t>(budget);
        for (uint32_t p = 0; p < CUSTOM_POE_PORTS && custom::poe::before_uplinks(p, sys_logic_port_num_ret()); ++p) {
            rec.classMode[p] = static_cast<uint8_t>(classMode);
            rec.powerLimit[p] = static_cast<uint8_t>(limit);
            rec.priority[p] = static_cast<uint8_t>(priority);
            rec.adminState[p] = static_cast<uint8_t>(adminState);
        }
    });
}

CUSTOM_API uint32_t cfg_kv_poe_powerbudget_get(uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    return with_poe([&](const Record &rec) { *out = rec.powerBudget; });
}

CUSTOM_API uint32_t cfg_kv_poe_powerbudget_set(uint32_t budget)
{
    // The budget counts 0.1 W in 16 bits: 740 W is passed as 7400, and 65536 would be stored as 0.
    return with_poe([&](Record &rec) { rec.powerBudget = static_cast<uint16_t>(budget); });
}

CUSTOM_API uint32_t cfg_kv_poe_class_set(uint32_t lport, uint32_t value)
{
    return port_set(lport, &Record::classMode, value);
}

CUSTOM_API uint32_t cfg_kv_poe_class_get(uint32_t lport, uint8_t *out)
{
    return port_get(lport, &Record::classMode, out);
}

CUSTOM_API uint32_t cfg_kv_poe_limit_set(uint32_t lport, uint32_t value)
{
    // The limit counts 0.2 W steps, so 30 W is passed as 150 and the highest value that fits, 255,
    // means 51 W.
    return port_set(lport, &Record::powerLimit, value);
}

CUSTOM_API uint32_t cfg_kv_poe_limit_get(uint32_t lport, uint8_t *out)
{
    return port_get(lport, &Record::powerLimit, out);
}

CUSTOM_API uint32_t cfg_kv_poe_priority_set(uint32_t lport, uint32_t value)
{
    return port_set(lport, &Record::priority, value);
}

CUSTOM_API uint32_t cfg_kv_poe_priority_get(uint32_t lport, uint8_t *out)
{
    return port_get(lport, &Record::priority, out);
}

CUSTOM_API uint32_t cfg_kv_poe_adminstate_set(uint32_t lport, uint32_t value)
{
    return port_set(lport, &Record::adminState, value);
}

CUSTOM_API uint32_t cfg_kv_poe_adminstate_get(uint32_t lport, uint8_t *out)
{
    return port_get(lport, &Record::adminState, out);
}

CUSTOM_API uint32_t cfg_kv_poe_globaladmin_set(uint32_t value)
{
    return with_poe([&](Record &rec) {
        // Unlike cfg_kv_poe_config_set, this loop does not ask for the port count: it also writes
        // the entries of uplinks and of ports the switch does not have, as far as they lie below
        // CUSTOM_POE_PORTS.
        for (uint32_t p = 0; p < CUSTOM_POE_PORTS; ++p)
            rec.adminState[p] = static_cast<uint8_t>(value);
    });
}

// Example record accessors. They store any value; the system layer keeps flags to 0 and 1.
#include "cfg/record.h"

using custom::cfg::with_record;

namespace {

// A port outside the host's count, or beyond the record's room, has no entry.
bool port_valid(uint32_t lport)
{
    return lport < sys_logic_port_num_ret() && lport < CUSTOM_MAX_LPORTS;
}

} // namespace

CUSTOM_API uint32_t cfg_custom_enableExample_set(uint32_t flag)
{
    return with_record<cfg_custom_record_t>(CFG_ID_CUSTOM, [&](cfg_custom_record_t &rec) {
        rec.enableExample = flag;
    });
}

CUSTOM_API uint32_t cfg_custom_enableExample_get(uint32_t *out)
{
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    return with_record<cfg_custom_record_t>(CFG_ID_CUSTOM, [&](const cfg_custom_record_t &rec) {
        *out = rec.enableExample;
    });
}

CUSTOM_API uint32_t cfg_custom_portEnableExample_set(uint32_t lport, uint32_t flag)
{
    if (!port_valid(lport))
        return CUSTOM_E_PORT_RANGE;
    return with_record<cfg_custom_record_t>(CFG_ID_CUSTOM, [&](cfg_custom_record_t &rec) {
        rec.portEnableExample[lport] = flag;
    });
}

CUSTOM_API uint32_t cfg_custom_portEnableExample_get(uint32_t lport, uint32_t *out)
{
    if (!port_valid(lport))
        return CUSTOM_E_PORT_RANGE;
    if (out == nullptr)
        return CUSTOM_E_NULL_PTR;
    return with_record<cfg_custom_record_t>(CFG_ID_CUSTOM, [&](const cfg_custom_record_t &rec) {
        *out = rec.portEnableExample[lport];
    });
}

CUSTOM_API uint32_t cfg_custom_init(void)
{
    return CUSTOM_OK;
}

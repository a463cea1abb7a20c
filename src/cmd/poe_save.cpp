// The PoE lines of the running configuration: the commands that set each value that
// differs from its default, so that the configuration replays to the same record.
#include <cstring>

#include "cfg/poe.h"
#include "cmd/cmd_util.h"
#include "cmd/poe_text.h"
#include "custom/cfg.h"

using custom::cmd::write_line;
using namespace custom::cmd::poe;

namespace {

uint32_t read_record(cfg_poe_record_t &rec)
{
    memset(&rec, 0, sizeof rec);
    return cfg_kv_poe_config_get(&rec);
}

void write_port_lines(FILE *out, const cfg_poe_record_t &rec, uint32_t lport)
{
    char line[64];
    if (rec.classMode[lport] != POE_DEFAULT_CLASS_MODE)
        write_line(out, "poe class-mode user-defined\n");
    if (rec.powerLimit[lport] != POE_DEFAULT_LIMIT) {
        int watts = static_cast<int>(custom::poe::watts_of_limit(rec.powerLimit[lport]));
        snprintf(line, sizeof line, "poe limit %d\n", watts);
        write_line(out, line);
    }
    // A priority that no command sets has no word to replay: it is left out.
    uint32_t priority = rec.priority[lport];
    if (priority != POE_DEFAULT_PRIORITY && known_priority(priority)) {
        snprintf(line, sizeof line, "poe priority %s\n", kPriorityWords[priority]);
        write_line(out, line);
    }
    if (rec.adminState[lport] != POE_DEFAULT_ADMIN_STATE)
        write_line(out, rec.adminState[lport] == 0 ? "poe state disabled\n" : "poe state enabled\n");
}

} // namespace

CUSTOM_API uint32_t cmd_kv_poe_state_save(FILE *out)
{
    cfg_poe_record_t rec;
    uint32_t rc = read_record(rec);
    if (rc != CUSTOM_OK)
        return rc;
    if (rec.powerBudget != POE_DEFAULT_BUDGET) {
        char line[64];
        snprintf(line, sizeof line, "poe power-budget %u\n", custom::poe::watts_of_deciwatts(rec.powerBudget));
        write_line(out, line);
    }
    return CUSTOM_OK;
}

CUSTOM_API uint32_t cmd_kv_poe_portstate_save(FILE *out, uint32_t lport)
{
    if (lport >= CUSTOM_POE_PORTS)
        return CUSTOM_OK;
    cfg_poe_record_t rec;
    uint32_t rc = read_record(rec);
    if (rc != CUSTOM_OK)
        return rc;
    write_port_lines(out, rec, lport);
    return CUSTOM_OK;
}

// Example feature: set and show handlers for the global and per-port flags, and their
// running-configuration lines. No table row names them; a host that offers the feature
// registers them itself.
#include <cstdio>
#include <cstring>

#include "cmd/cmd_util.h"
#include "custom/sal.h"

using custom::cmd::for_each_selected_port;
using custom::cmd::is_negated;
using custom::cmd::lpm_has;
using custom::cmd::more_stopped;
using custom::cmd::print_port_error;
using custom::cmd::write_line;

namespace {

// text_enable holds entries for 0 and 1 only; a value stored past the system layer's
// checks must not index beyond them.
const char *state_text(uint32_t flag)
{
    return flag <= 1 ? text_enable[flag] : "Unknown";
}

uint32_t flag_of(const cmd_ctx_t *ctx)
{
    return is_negated(ctx) ? 0 : 1;
}

// The line of an enabled flag: "custom", or "no custom" for a value other than 0 and 1.
// Null for the factory default, which has no line.
const char *flag_line(uint32_t flag, char (&line)[512])
{
    if (flag == 0)
        return nullptr;
    snprintf(line, sizeof line, "%scustom\n", flag == 1 ? "" : "no ");
    return line;
}

// Prints the row of one port of the port show; *stopped when the user ended the listing.
uint32_t show_port(uint32_t lport, bool *stopped)
{
    char name[32] = {};
    uint32_t rc = sys_port_lPort2uStr(lport, 0, name);
    if (rc != CUSTOM_OK)
        return rc;
    name[sizeof name - 1] = '\0';
    uint32_t flag = 0;
    rc = sal_custom_portEnableExample_get(lport, &flag);
    if (rc != CUSTOM_OK)
        return rc;
    *stopped = more_stopped(xmore_out(" %6s | %8s \n", name, state_text(flag)));
    return CUSTOM_OK;
}

} // namespace

CUSTOM_API CMD_HANDLER(cmd_custom_enableExample_set)
{
    return sal_custom_enableExample_set(flag_of(ctx));
}

CUSTOM_API CMD_HANDLER(cmd_custom_enableExample_show)
{
    uint32_t flag = 0;
    uint32_t rc = sal_custom_enableExample_get(&flag);
    if (rc != CUSTOM_OK)
        return rc;
    xmore_out("Status: %s \n", state_text(flag));
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_portEnableExample_set)
{
    uint32_t flag = flag_of(ctx);
    for_each_selected_port([flag](uint32_t lport) {
        uint32_t rc = sal_custom_portEnableExample_set(lport, flag);
        if (rc != CUSTOM_OK)
            print_port_error(lport, rc);
        return true;
    });
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_portEnableExample_show)
{
    custom_lpm_t mask{};
    uint32_t rc = cmd_util_portlist_get(argc, argv, 0, &mask);
    if (rc != CUSTOM_OK)
        return rc;
    if (more_stopped(xmore_out("  Port  |  Status  \n")) || more_stopped(xmore_out("--------+----------\n")))
        return CUSTOM_OK;
    for (uint32_t lport = 0; lport < CUSTOM_MAX_LPORTS; ++lport) {
        if (!lpm_has(mask.bits, lport))
            continue;
        bool stopped = false;
        rc = show_port(lport, &stopped);
        if (rc != CUSTOM_OK)
            return rc;
        if (stopped)
            return CUSTOM_OK;
    }
    xmore_out("\n");
    return CUSTOM_OK;
}

CUSTOM_API uint32_t cmd_custom_enableExample_save(FILE *out)
{
    uint32_t flag = 0;
    uint32_t rc = sal_custom_enableExample_get(&flag);
    if (rc != CUSTOM_OK)
        return rc;
    char line[512];
    if (const char *text = flag_line(flag, line)) {
        // The global line starts at the left margin, unlike the lines of the save tables.
        fputs(text, out);
        g_cmdIsDiff = 1;
    }
    return CUSTOM_OK;
}

CUSTOM_API uint32_t cmd_custom_portEnableExample_save(FILE *out, uint32_t lport)
{
    uint32_t flag = 0;
    uint32_t rc = sal_custom_portEnableExample_get(lport, &flag);
    if (rc != CUSTOM_OK)
        return rc;
    char line[512];
    if (const char *text = flag_line(flag, line))
        write_line(out, text);
    return CUSTOM_OK;
}

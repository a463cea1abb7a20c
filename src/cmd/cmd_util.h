// Helpers shared by the command handlers and running-configuration writers.
#ifndef CUSTOM_CMD_UTIL_H
#define CUSTOM_CMD_UTIL_H

#include <cstdio>
#include <cstring>

#include "custom/cmd.h"
#include "custom/host.h"

namespace custom::cmd {

// A line is negated when its first typed word is exactly "n" or "no".
inline bool is_negated(const cmd_ctx_t *ctx)
{
    if (ctx == nullptr || ctx->wordCount == 0 || ctx->words == nullptr || ctx->words[0] == nullptr)
        return false;
    const char *word = ctx->words[0];
    return strcmp(word, "n") == 0 || strcmp(word, "no") == 0;
}

// Writes one running-configuration line: a space, then the formatted text.
inline void write_line(FILE *out, const char *line)
{
    fputc(' ', out);
    fwrite(line, 1, strlen(line), out);
    g_cmdIsDiff = 1;
}

// The user stopped the paged output.
inline bool more_stopped(int rc)
{
    return rc == -1;
}

// True while the user lets the paged output go on.
inline bool shown(int rc)
{
    return !more_stopped(rc);
}

inline bool lpm_has(const uint32_t *mask, uint32_t lport)
{
    return (mask[lport / 32] >> (lport % 32)) & 1u;
}

// A port's user-facing name, as every per-port message shows it.
struct PortName {
    char text[8];
};

inline PortName port_name(uint32_t lport)
{
    PortName name = {};
    sys_port_lPort2uStr(lport, 0, name.text);
    name.text[sizeof name.text - 1] = '\0';
    return name;
}

// The unpaged line that reports a port the command could not set.
inline void print_port_error(uint32_t lport, uint32_t rc)
{
    printf("Port %s: %s\n", port_name(lport).text, sys_errStr_ret(rc));
}

// Interface mode: calls `visit(p)` for every port selected in g_selLpm, in ascending
// order, while p is below the port count, which is asked again before each port.
// `visit` returns false to end the loop.
template <typename Visit>
void for_each_selected_port(Visit &&visit)
{
    for (uint32_t p = 0; p < CUSTOM_MAX_LPORTS && p < sys_logic_port_num_ret(); ++p)
        if (lpm_has(g_selLpm, p) && !visit(p))
            return;
}

// The first argument word, or null when the host delivered none.
inline const char *first_arg(uint32_t argc, char **argv)
{
    return argc >= 1 && argv != nullptr ? argv[0] : nullptr;
}

} // namespace custom::cmd

#endif

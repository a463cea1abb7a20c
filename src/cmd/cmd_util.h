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

inline bool lpm_has(const uint32_t *mask, uint32_t lport)
{
    return (mask[lport / 32] >> (lport % 32)) & 1u;
}

} // namespace custom::cmd

#endif

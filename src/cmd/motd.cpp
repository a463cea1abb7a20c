// "show banner motd", "banner motd WORD", "no banner motd" and the banner line.
#include <cstdio>
#include <cstring>

#include "cmd/cmd_util.h"
#include "custom/cfg.h"
#include "custom/sal.h"

using custom::cmd::is_negated;
using custom::cmd::write_line;

CUSTOM_API CMD_HANDLER(cmd_custom_motd_show)
{
    char text[CFG_MOTD_SIZE] = {};
    uint32_t rc = sal_motd_get(text);
    if (rc != CUSTOM_OK)
        return rc;
    puts(text);
    return CUSTOM_OK;
}

CUSTOM_API CMD_HANDLER(cmd_custom_motd_set)
{
    if (is_negated(ctx))
        return sal_motd_set("");
    if (argc < 1 || argv == nullptr || argv[0] == nullptr)
        return CUSTOM_OK;
    const char *word = argv[0];
    // The length test comes first: an over-long word reports only that.
    if (strnlen(word, CFG_MOTD_SIZE) >= CFG_MOTD_SIZE) {
        puts("Exceed recommended maximum string length");
        return CUSTOM_OK;
    }
    if (strchr(word, '"') != nullptr) {
        puts("Character \" is not allowed.");
        return CUSTOM_OK;
    }
    return sal_motd_set(word);
}

CUSTOM_API uint32_t cmd_kv_motd_save(FILE *out)
{
    char text[CFG_MOTD_SIZE] = {};
    uint32_t rc = sal_motd_get(text);
    if (rc != CUSTOM_OK)
        return rc;
    char line[512];
    snprintf(line, sizeof line, "banner motd \"%s\"\n", text);
    write_line(out, line);
    return CUSTOM_OK;
}

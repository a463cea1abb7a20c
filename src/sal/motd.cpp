// Banner system functions: the host's way to the banner record.
#include "custom/cfg.h"
#include "custom/sal.h"

CUSTOM_API uint32_t sal_motd_set(const char *text)
{
    return cfg_kv_motd_set(text);
}

CUSTOM_API uint32_t sal_motd_get(char *out)
{
    return cfg_kv_motd_get(out);
}

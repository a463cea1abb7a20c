// The global running-configuration hook.
#include "custom/cmd.h"

namespace {

// Global writers in the order their lines appear: PoE budget, system, banner.
constexpr cmd_save_fn kGlobalWriters[] = {
    cmd_kv_poe_state_save,
    cmd_kv_sys_save,
    cmd_kv_motd_save,
};

} // namespace

CUSTOM_API uint32_t cmd_korvo_custom_save(FILE *out)
{
    for (cmd_save_fn writer : kGlobalWriters) {
        uint32_t rc = writer(out);
        if (rc != CUSTOM_OK)
            return rc;
    }
    return CUSTOM_OK;
}

CUSTOM_API uint32_t cmd_kv_sys_save(FILE *)
{
    return CUSTOM_OK;
}

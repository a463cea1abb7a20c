// Stand-in bodies for the PoE rows until the PoE commands are built.
#include "custom/cmd.h"

// Lets the PoE rows and the configuration writers resolve to functions that do nothing. The
// handlers discard their arguments and return 0, so a PoE command succeeds silently.
CUSTOM_API CMD_HANDLER(cmd_custom_poe_global_show) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_poe_powerbudget_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_poe_portAdminEnable_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_poe_portPriority_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_poe_portPowerLimit_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_poe_limitMode_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
// Must return 0: cmd_korvo_custom_save stops at the first writer that fails, and this one runs
// before the system and banner writers.
CUSTOM_API uint32_t cmd_kv_poe_state_save(FILE *) { return 0; }
CUSTOM_API uint32_t cmd_kv_poe_portstate_save(FILE *, uint32_t) { return 0; }

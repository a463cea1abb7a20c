// Stand-in body for the debug-bundle row until the controller maintenance is built.
#include "custom/cmd.h"

CUSTOM_API CMD_HANDLER(cmd_custom_apc_debug_file) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }

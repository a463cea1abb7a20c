// Stand-in bodies for the device-administration rows until those commands are built.
#include "custom/cmd.h"

// Gives the device-administration rows of the command table handlers to point at while doing no
// work. Each body casts its four parameters to void, which keeps the compiler quiet about unused
// ones, and the comma expression then yields 0. A typed command therefore reports success, prints
// nothing and changes nothing; no state is shared between the bodies.
CUSTOM_API CMD_HANDLER(cmd_custom_image_show) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_mac_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_sn_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_sysled_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_forcelinkled_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_portled_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_rstbtnfunc_set) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_rstbtn_get) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }
CUSTOM_API CMD_HANDLER(cmd_custom_hidden_ignore_magic) { return (void)ctx, (void)unused, (void)argc, (void)argv, 0; }

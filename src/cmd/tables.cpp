// The command table and the three running-configuration tables read by the host.
// Each row keeps its syntax, its help (one line per token) and its handler together.
#include "cmd/help.h"
#include "cmd/poe_words.h"
#include "custom/cmd.h"

namespace {

// Binds command syntax to handlers, and configuration sections to the writers that produce their
// lines. A typed line reaches its handler through cmdCustomSetTbl; the save tables lead to the
// writers instead. The rows are built by constexpr helpers from constant arguments, and each table
// closes with an end entry because no length is exported beside it. The help text here is shared
// by all rows made with hidden().
constexpr char kHiddenHelp[] =
    NO_STR
    "hidden cmd\n";

// Takes the fields a row varies, in the member order of cmd_entry_t, and sets the third member to
// 0 for every row.
constexpr cmd_entry_t row(uint32_t node, uint32_t attribute, cmd_handler_fn handler, const char *syntax,
                          const char *help)
{
    return cmd_entry_t{node, attribute, 0, handler, syntax, help};
}

// Fixes the node, the attribute and the help, so a hidden row names only its handler and syntax.
constexpr cmd_entry_t hidden(cmd_handler_fn handler, const char *syntax)
{
    return row(CMD_NODE_EXEC, CMD_ATTR_HIDDEN, handler, syntax, kHiddenHelp);
}

} // namespace

// New rows go above the all-null last one. Choice macros join the neighbouring literal, so "poe
// state " becomes "poe state (enabled|disabled)", which takes four help lines: poe, state,
// enabled, disabled. Help for alternatives must follow the order in poe_words.h. Both banner rows
// share cmd_custom_motd_set, which tells them apart by the first typed word.
CUSTOM_API const cmd_entry_t cmdCustomSetTbl[] = {
    row(CMD_NODE_EXEC, CMD_ATTR_LISTED, cmd_custom_image_show,
        "show partition image",
        SHOW_STR
        "Flah partition\n"
        "Image information\n"),
    row(CMD_NODE_EXEC, CMD_ATTR_LISTED, cmd_custom_poe_global_show,
        "show poe",
        POE_STR // for "show" too, in this row
        POE_STR),
    row(CMD_NODE_CONFIG, CMD_ATTR_LISTED, cmd_custom_poe_powerbudget_set,
        "poe power-budget <6-740>",
        POE_STR
        "Poe total power budget\n"
        "Power budget in watts\n"),
    row(CMD_NODE_INTERFACE, CMD_ATTR_LISTED, cmd_custom_poe_portAdminEnable_set,
        "poe state " POE_STATE_CHOICES,
        POE_STR
        "Configure the inline power\n"
        "Turns on the device discovery protocol and applies power to the device.\n"
        "Turns off the device discovery protocol and stops supplying power to the device.\n"),
    row(CMD_NODE_INTERFACE, CMD_ATTR_LISTED, cmd_custom_poe_portPriority_set,
        "poe priority " POE_PRIORITY_CHOICES,
        POE_STR
        "Specific port POE priority\n"
        "Specifies that the powered device operation is critical.\n"
        "Specifies that the powered device operation is high priority.\n"
        "Specifies that the powered device operation is medium priority.\n"
        "Specifies that the powered device operation is low priority.\n"),
    row(CMD_NODE_INTERFACE, CMD_ATTR_LISTED, cmd_custom_poe_portPowerLimit_set,
        "poe limit <1-31>",
        POE_STR
        "States the port power consumption limit in Milliwatts.\n"
        "Power limit in watts\n"),
    row(CMD_NODE_INTERFACE, CMD_ATTR_LISTED, cmd_custom_poe_limitMode_set,
        "poe class-mode " POE_CLASS_MODE_CHOICES,
        POE_STR
        "Set the POE power limit mode of the system.\n"
        "The power limit of a port is fixed regardless of the class of the discovered PD.\n"
        "The power limit of a port is based on the class of the PD as detected during the classification process.\n"),
    row(CMD_NODE_EXEC, CMD_ATTR_HIDDEN, cmd_custom_apc_debug_file,
        "apcdbgfile",
        "tarball ap controller debug files"),
    row(CMD_NODE_EXEC, CMD_ATTR_LISTED, cmd_custom_motd_show,
        "show banner motd",
        SHOW_STR
        BANNER_STR
        MOTD_STR),
    row(CMD_NODE_CONFIG, CMD_ATTR_LISTED, cmd_custom_motd_set,
        "banner motd WORD",
        BANNER_STR
        MOTD_STR
        "Motd (max length 255). If string has blank, use \"\" to quote it.\n"),
    row(CMD_NODE_CONFIG, CMD_ATTR_LISTED, cmd_custom_motd_set,
        "no banner motd",
        NO_STR
        BANNER_STR
        MOTD_STR),
    hidden(cmd_custom_hidden_mac_set, "mphiddenmac A:B:C:D:E:F"),
    hidden(cmd_custom_hidden_sn_set, "mphiddensn WORD"),
    hidden(cmd_custom_hidden_sysled_set, "mphiddenled sys (on|off)"),
    hidden(cmd_custom_hidden_forcelinkled_set, "mphiddenforcelink speed (10|100|1000)"),
    hidden(cmd_custom_hidden_portled_set, "mphiddenled port (green|amber|off|auto|linkAct|linkSpeed)"),
    hidden(cmd_custom_hidden_rstbtnfunc_set, "mphiddenbtnfunc rst (on|off)"),
    hidden(cmd_custom_hidden_rstbtn_get, "mphiddenbtn rst status"),
    hidden(cmd_custom_hidden_ignore_magic, "ignore magic"),
    cmd_entry_t{0, 0, 0, nullptr, nullptr, nullptr},
};

// One entry covers all global lines: cmd_korvo_custom_save calls its own list of writers, whose
// order decides the order of the lines.
CUSTOM_API const cmd_save_entry_t cmdCustomSaveTbl[] = {
    {CMD_SAVE_SELECTOR, cmd_korvo_custom_save},
    {CMD_SAVE_END, nullptr},
};

// The writer is called with a port number and returns success without output for ports at or above
// CUSTOM_POE_PORTS.
CUSTOM_API const cmd_save_port_entry_t cmdCustomSaveIntfPortTbl[] = {
    {CMD_SAVE_SELECTOR, cmd_kv_poe_portstate_save},
    {CMD_SAVE_END, nullptr},
};

// Holds the end entry alone, so this section adds no lines.
CUSTOM_API const cmd_save_entry_t cmdCustomSaveLineTbl[] = {
    {CMD_SAVE_END, nullptr},
};

// The exported command and save tables, row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "custom/cmd.h"

namespace {

struct Row {
    uint32_t node;
    uint32_t attribute;
    cmd_handler_fn handler;
    const char *syntax;
    const char *help;
};

const char kHidden[] = "Negate command\nhidden cmd\n";

const Row kRows[] = {
    {2, 0x8000, cmd_custom_image_show, "show partition image",
     "Show running system information\nFlah partition\nImage information\n"},
    {2, 0x8000, cmd_custom_poe_global_show, "show poe",
     "Power Over Ethernet Configuration\nPower Over Ethernet Configuration\n"},
    {4, 0x8000, cmd_custom_poe_powerbudget_set, "poe power-budget <6-740>",
     "Power Over Ethernet Configuration\nPoe total power budget\nPower budget in watts\n"},
    {8, 0x8000, cmd_custom_poe_portAdminEnable_set, "poe state (enabled|disabled)",
     "Power Over Ethernet Configuration\nConfigure the inline power\nTurns on the device discovery protocol and "
     "applies power to the device.\nTurns off the device discovery protocol and stops supplying power to the "
     "device.\n"},
    {8, 0x8000, cmd_custom_poe_portPriority_set, "poe priority (critical|high|medium|low)",
     "Power Over Ethernet Configuration\nSpecific port POE priority\nSpecifies that the powered device operation "
     "is critical.\nSpecifies that the powered device operation is high priority.\nSpecifies that the powered "
     "device operation is medium priority.\nSpecifies that the powered device operation is low priority.\n"},
    {8, 0x8000, cmd_custom_poe_portPowerLimit_set, "poe limit <1-31>",
     "Power Over Ethernet Configuration\nStates the port power consumption limit in Milliwatts.\nPower limit in "
     "watts\n"},
    {8, 0x8000, cmd_custom_poe_limitMode_set, "poe class-mode (user-defined|class-base)",
     "Power Over Ethernet Configuration\nSet the POE power limit mode of the system.\nThe power limit of a port is "
     "fixed regardless of the class of the discovered PD.\nThe power limit of a port is based on the class of the "
     "PD as detected during the classification process.\n"},
    {2, 0x28002, cmd_custom_apc_debug_file, "apcdbgfile", "tarball ap controller debug files"},
    {2, 0x8000, cmd_custom_motd_show, "show banner motd",
     "Show running system information\nbanner Configuration\nmotd Configuration\n"},
    {4, 0x8000, cmd_custom_motd_set, "banner motd WORD",
     "banner Configuration\nmotd Configuration\nMotd (max length 255). If string has blank, use \"\" to quote "
     "it.\n"},
    {4, 0x8000, cmd_custom_motd_set, "no banner motd", "Negate command\nbanner Configuration\nmotd Configuration\n"},
    {2, 0x28002, cmd_custom_hidden_mac_set, "mphiddenmac A:B:C:D:E:F", kHidden},
    {2, 0x28002, cmd_custom_hidden_sn_set, "mphiddensn WORD", kHidden},
    {2, 0x28002, cmd_custom_hidden_sysled_set, "mphiddenled sys (on|off)", kHidden},
    {2, 0x28002, cmd_custom_hidden_forcelinkled_set, "mphiddenforcelink speed (10|100|1000)", kHidden},
    {2, 0x28002, cmd_custom_hidden_portled_set, "mphiddenled port (green|amber|off|auto|linkAct|linkSpeed)", kHidden},
    {2, 0x28002, cmd_custom_hidden_rstbtnfunc_set, "mphiddenbtnfunc rst (on|off)", kHidden},
    {2, 0x28002, cmd_custom_hidden_rstbtn_get, "mphiddenbtn rst status", kHidden},
    {2, 0x28002, cmd_custom_hidden_ignore_magic, "ignore magic", kHidden},
};

size_t set_table_rows()
{
    size_t n = 0;
    while (cmdCustomSetTbl[n].handler != nullptr || cmdCustomSetTbl[n].syntax != nullptr)
        ++n;
    return n;
}

TEST(CommandTable, HoldsNineteenRowsThenAnAllZeroEntry)
{
    ASSERT_EQ(set_table_rows(), 19u);
    const cmd_entry_t &end = cmdCustomSetTbl[19];
    EXPECT_EQ(end.node, 0u);
    EXPECT_EQ(end.attribute, 0u);
    EXPECT_EQ(end.reserved, 0u);
    EXPECT_EQ(end.handler, nullptr);
    EXPECT_EQ(end.syntax, nullptr);
    EXPECT_EQ(end.help, nullptr);
}

TEST(CommandTable, EveryRowMatchesItsDefinition)
{
    ASSERT_EQ(set_table_rows(), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + kRows[i].syntax);
        const cmd_entry_t &e = cmdCustomSetTbl[i];
        EXPECT_EQ(e.node, kRows[i].node);
        EXPECT_EQ(e.attribute, kRows[i].attribute);
        EXPECT_EQ(e.reserved, 0u);
        EXPECT_EQ(e.handler, kRows[i].handler);
        EXPECT_STREQ(e.syntax, kRows[i].syntax);
        EXPECT_STREQ(e.help, kRows[i].help);
    }
}

// Listed rows carry one help line per token of their syntax, each ending in a line feed.
TEST(CommandTable, ListedRowsHaveOneHelpLinePerToken)
{
    for (size_t i = 0; i < set_table_rows(); ++i) {
        const cmd_entry_t &e = cmdCustomSetTbl[i];
        if (e.attribute != CMD_ATTR_LISTED)
            continue;
        SCOPED_TRACE(e.syntax);
        std::string syntax = e.syntax;
        size_t tokens = 1, lines = 0;
        for (size_t k = 0; k < syntax.size(); ++k) {
            if (syntax[k] == ' ')
                ++tokens;
            if (syntax[k] == '|')
                ++tokens; // every alternative has its own line
        }
        for (const char *h = e.help; *h != '\0'; ++h)
            lines += *h == '\n';
        EXPECT_EQ(lines, tokens);
        EXPECT_EQ(e.help[strlen(e.help) - 1], '\n');
    }
}

TEST(SaveTables, HoldOneWriterEachAndTheLineTableNone)
{
    EXPECT_EQ(cmdCustomSaveTbl[0].selector, 4);
    EXPECT_EQ(cmdCustomSaveTbl[0].writer, cmd_korvo_custom_save);
    EXPECT_EQ(cmdCustomSaveTbl[1].selector, -1);
    EXPECT_EQ(cmdCustomSaveTbl[1].writer, nullptr);

    EXPECT_EQ(cmdCustomSaveIntfPortTbl[0].selector, 4);
    EXPECT_EQ(cmdCustomSaveIntfPortTbl[0].writer, cmd_kv_poe_portstate_save);
    EXPECT_EQ(cmdCustomSaveIntfPortTbl[1].selector, -1);
    EXPECT_EQ(cmdCustomSaveIntfPortTbl[1].writer, nullptr);

    EXPECT_EQ(cmdCustomSaveLineTbl[0].selector, -1);
    EXPECT_EQ(cmdCustomSaveLineTbl[0].writer, nullptr);
}

} // namespace

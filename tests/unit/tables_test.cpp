// The exported command and save tables: the command table against its listing, and the
// help of every listed row against its syntax.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>

#include "custom/cmd.h"

namespace {

// The table as the host reads it, one row after another: node, attribute, reserved word,
// handler (by its exported name) and syntax, then the help, line by line; "\n" marks a
// line end.
const char kListing[] = R"listing(2 0x8000 0 cmd_custom_image_show "show partition image"
    Show running system information\n
    Flah partition\n
    Image information\n
2 0x8000 0 cmd_custom_poe_global_show "show poe"
    Power Over Ethernet Configuration\n
    Power Over Ethernet Configuration\n
4 0x8000 0 cmd_custom_poe_powerbudget_set "poe power-budget <6-740>"
    Power Over Ethernet Configuration\n
    Poe total power budget\n
    Power budget in watts\n
8 0x8000 0 cmd_custom_poe_portAdminEnable_set "poe state (enabled|disabled)"
    Power Over Ethernet Configuration\n
    Configure the inline power\n
    Turns on the device discovery protocol and applies power to the device.\n
    Turns off the device discovery protocol and stops supplying power to the device.\n
8 0x8000 0 cmd_custom_poe_portPriority_set "poe priority (critical|high|medium|low)"
    Power Over Ethernet Configuration\n
    Specific port POE priority\n
    Specifies that the powered device operation is critical.\n
    Specifies that the powered device operation is high priority.\n
    Specifies that the powered device operation is medium priority.\n
    Specifies that the powered device operation is low priority.\n
8 0x8000 0 cmd_custom_poe_portPowerLimit_set "poe limit <1-31>"
    Power Over Ethernet Configuration\n
    States the port power consumption limit in Milliwatts.\n
    Power limit in watts\n
8 0x8000 0 cmd_custom_poe_limitMode_set "poe class-mode (user-defined|class-base)"
    Power Over Ethernet Configuration\n
    Set the POE power limit mode of the system.\n
    The power limit of a port is fixed regardless of the class of the discovered PD.\n
    The power limit of a port is based on the class of the PD as detected during the classification process.\n
2 0x28002 0 cmd_custom_apc_debug_file "apcdbgfile"
    tarball ap controller debug files
2 0x8000 0 cmd_custom_motd_show "show banner motd"
    Show running system information\n
    banner Configuration\n
    motd Configuration\n
4 0x8000 0 cmd_custom_motd_set "banner motd WORD"
    banner Configuration\n
    motd Configuration\n
    Motd (max length 255). If string has blank, use "" to quote it.\n
4 0x8000 0 cmd_custom_motd_set "no banner motd"
    Negate command\n
    banner Configuration\n
    motd Configuration\n
2 0x28002 0 cmd_custom_hidden_mac_set "mphiddenmac A:B:C:D:E:F"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_sn_set "mphiddensn WORD"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_sysled_set "mphiddenled sys (on|off)"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_forcelinkled_set "mphiddenforcelink speed (10|100|1000)"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_portled_set "mphiddenled port (green|amber|off|auto|linkAct|linkSpeed)"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_rstbtnfunc_set "mphiddenbtnfunc rst (on|off)"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_rstbtn_get "mphiddenbtn rst status"
    Negate command\n
    hidden cmd\n
2 0x28002 0 cmd_custom_hidden_ignore_magic "ignore magic"
    Negate command\n
    hidden cmd\n
)listing";

// The exported name of a handler, or its address when it has none.
std::string handler_name(cmd_handler_fn handler)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(handler), &info) != 0 && info.dli_sname != nullptr)
        return info.dli_sname;
    char address[32];
    snprintf(address, sizeof address, "%p", reinterpret_cast<void *>(handler));
    return address;
}

std::string listing(const cmd_entry_t &e)
{
    char head[64];
    snprintf(head, sizeof head, "%u 0x%x %u ", e.node, e.attribute, e.reserved);
    std::string text = head + handler_name(e.handler) + " \"" + e.syntax + "\"\n";
    for (const char *line = e.help; *line != '\0';) {
        const char *end = strchrnul(line, '\n');
        text += "    " + std::string(line, end) + (*end == '\n' ? "\\n\n" : "\n");
        line = *end == '\n' ? end + 1 : end;
    }
    return text;
}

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
    std::string text;
    for (size_t i = 0; i < set_table_rows(); ++i)
        text += listing(cmdCustomSetTbl[i]);
    EXPECT_EQ(text, kListing);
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

// The PoE lines of the running configuration, their place in the global hook, and replay.
#include <cstring>
#include <sstream>

#include "custom/sal.h"
#include "fixture.h"

namespace {

// Runs the writers of the running configuration against a record the tests edit directly, then
// compares text, result code and g_cmdIsDiff. That flag is shared and is raised by a written line,
// so tests that check it set it to 0 first. The two helpers expect success; tests of failures call
// the writers themselves.
class PoeSave : public HostTest {
protected:
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }

    static std::string global()
    {
        MemStream out;
        EXPECT_EQ(cmd_kv_poe_state_save(out.file()), 0u);
        return out.text();
    }

    static std::string port(uint32_t lport)
    {
        MemStream out;
        EXPECT_EQ(cmd_kv_poe_portstate_save(out.file(), lport), 0u);
        return out.text();
    }
};

TEST_F(PoeSave, DefaultsWriteNothingAndLeaveTheFlag)
{
    g_cmdIsDiff = 0;
    EXPECT_EQ(global(), "");
    // Goes past the 48 PoE entries on purpose: the ports above them must also succeed and write
    // nothing.
    for (uint32_t p = 0; p < 64; ++p)
        EXPECT_EQ(port(p), "") << p;
    EXPECT_EQ(g_cmdIsDiff, 0u);
}

TEST_F(PoeSave, BudgetLine)
{
    // The record counts tenths of a watt and the line whole watts, rounded down. Only 4100 itself
    // counts as the default: 4105 gives the line "410" although that is the default in watts. A
    // budget of 0 is written too.
    for (auto [budget, text] : {std::pair{4100, ""}, std::pair{7400, " poe power-budget 740\n"},
                                std::pair{4105, " poe power-budget 410\n"}, std::pair{60, " poe power-budget 6\n"},
                                std::pair{0, " poe power-budget 0\n"}}) {
        rec().powerBudget = static_cast<uint16_t>(budget);
        g_cmdIsDiff = 0;
        EXPECT_EQ(global(), text) << budget;
        EXPECT_EQ(g_cmdIsDiff, text[0] != '\0' ? 1u : 0u);
    }
}

TEST_F(PoeSave, PortLines)
{
    struct Case {
        uint32_t classMode, limit, priority, admin;
        const char *text;
    };
    // A limit is stored in steps of 5 per watt and rounded down, so 157 gives 31 and 4 gives 0;
    // the default 155 writes nothing. Any class mode other than 1 is written as user-defined.
    // State 1 is the default, 0 is written as disabled and 2 as enabled.
    const Case cases[] = {
        {2, 150, 3, 0,
         " poe class-mode user-defined\n poe limit 30\n poe priority critical\n poe state disabled\n"},
        {0, 155, 0, 1, " poe class-mode user-defined\n"},
        {7, 155, 0, 1, " poe class-mode user-defined\n"},
        {1, 157, 0, 1, " poe limit 31\n"},
        {1, 4, 0, 1, " poe limit 0\n"},
        {1, 155, 1, 1, " poe priority medium\n"},
        {1, 155, 2, 1, " poe priority high\n"},
        {1, 155, 0, 2, " poe state enabled\n"},
        // A priority that no command sets has no word: nothing is written for it.
        {1, 155, 4, 1, ""},
        {1, 155, 255, 0, " poe state disabled\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        rec().classMode[9] = c.classMode;
        rec().powerLimit[9] = static_cast<uint16_t>(c.limit);
        rec().priority[9] = c.priority;
        rec().adminState[9] = c.admin;
        g_cmdIsDiff = 0;
        EXPECT_EQ(port(9), c.text);
        EXPECT_EQ(g_cmdIsDiff, c.text[0] != '\0' ? 1u : 0u);
        EXPECT_EQ(port(8), ""); // only the port's own entries
    }
}

TEST_F(PoeSave, PortsWithoutPoeNeverReadTheRecord)
{
    simhost::fail_store_open(CFG_ID_POE, simhost::E_STORE);
    // Port 48 is the first without an entry. If the writer tried to read the record for such a
    // port, the forced open failure would reach the success check inside port().
    for (uint32_t p : {48u, 55u, 200u})
        EXPECT_EQ(port(p), "");
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(PoeSave, StoreFailureWritesNothing)
{
    // Both values would produce a line, so the empty text below is due to the failure and not to
    // defaults.
    rec().powerBudget = 7400;
    rec().priority[0] = 2;
    simhost::fail_store_open(CFG_ID_POE, 61);
    g_cmdIsDiff = 0;
    MemStream out;
    EXPECT_EQ(cmd_kv_poe_state_save(out.file()), 61u);
    EXPECT_EQ(cmd_kv_poe_portstate_save(out.file(), 0), 61u);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_cmdIsDiff, 0u);
}

TEST_F(PoeSave, GlobalHookWritesTheBudgetBeforeTheBanner)
{
    rec().powerBudget = 7400;
    ASSERT_EQ(sal_motd_set("Lab"), 0u);
    MemStream out;
    // The order is part of the expected text: budget first, banner second.
    EXPECT_EQ(cmd_korvo_custom_save(out.file()), 0u);
    EXPECT_EQ(out.text(), " poe power-budget 740\n banner motd \"Lab\"\n");
}

TEST_F(PoeSave, GlobalHookStopsAtAPoeReadFailure)
{
    simhost::fail_store_open(CFG_ID_POE, 61);
    MemStream out;
    g_cmdIsDiff = 0;
    // The first failing writer ends the hook, and its code is returned unchanged.
    EXPECT_EQ(cmd_korvo_custom_save(out.file()), 61u);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(g_cmdIsDiff, 0u);
    for (const auto &e : simhost::store_log())
        EXPECT_NE(e.id, static_cast<uint32_t>(CFG_ID_MOTD)); // the banner was never read
}

// ---- Replay: the written configuration, typed again on a factory switch ----

// Runs one written line, " poe <keyword> <word>", through the handler of its command.
void replay_line(const std::string &line)
{
    // Splitting on white space drops the leading blank, so words[0] is "poe".
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // A fatal check in a helper leaves only this helper; replay goes on with the next line. The
    // size must be right before words[1] and words[2] are used.
    ASSERT_EQ(words.size(), 3u) << line;
    ASSERT_EQ(words[0], "poe") << line;
    struct Command {
        const char *keyword;
        cmd_handler_fn handler;
    };
    const Command commands[] = {
        {"power-budget", cmd_custom_poe_powerbudget_set}, {"state", cmd_custom_poe_portAdminEnable_set},
        {"priority", cmd_custom_poe_portPriority_set},     {"limit", cmd_custom_poe_portPowerLimit_set},
        {"class-mode", cmd_custom_poe_limitMode_set},
    };
    for (const Command &c : commands) {
        if (words[1] == c.keyword) {
            // The extra parentheses keep the commas inside the braces from being taken as separate
            // macro arguments.
            EXPECT_EQ((Line{words, {words[2]}}.run(c.handler)), 0u);
            return;
        }
    }
    // Reached when the writer produces a keyword that no command here accepts.
    ADD_FAILURE() << "no command for " << line;
}

void replay(const std::string &text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        replay_line(line);
}

struct Config {
    std::string global;
    std::vector<std::string> ports;
};

// Takes a snapshot of everything the writers produce now. It must run before the switch is reset,
// because it reads the live record.
Config written()
{
    Config c;
    MemStream g;
    EXPECT_EQ(cmd_korvo_custom_save(g.file()), 0u);
    c.global = g.text();
    // The replay knows only poe commands, so the banner is cut off. Without a banner find returns
    // npos, and substr then keeps the whole text.
    c.global = c.global.substr(0, c.global.find(" banner motd"));
    for (uint32_t p = 0; p < simhost::port_count(); ++p) {
        MemStream out;
        // The position in c.ports is the port number, so empty texts are stored too.
        EXPECT_EQ(cmdCustomSaveIntfPortTbl[0].writer(out.file(), p), 0u);
        c.ports.push_back(out.text());
    }
    return c;
}

void replay(const Config &c)
{
    replay(c.global);
    for (uint32_t p = 0; p < c.ports.size(); ++p) {
        // A written port line does not name its port; the selection decides where the handler
        // applies it.
        simhost::select_ports({p});
        replay(c.ports[p]);
    }
}

// Types "poe <keyword> <word>" in interface mode with port p alone selected.
void type(uint32_t p, cmd_handler_fn handler, const std::string &keyword, const std::string &word)
{
    simhost::select_ports({p});
    Line{{"poe", keyword, word}, {word}}.run(handler);
}

TEST_F(PoeSave, EveryPortSettingReplaysToTheSameRecord)
{
    const char *priorities[] = {"low", "medium", "high", "critical"};
    // 31 rounds cover each limit on every port and every pairing of the other settings.
    for (uint32_t round = 0; round < 31; ++round) {
        SCOPED_TRACE(round);
        simhost::reset();
        for (uint32_t p = 0; p < 48; ++p) {
            // Round and port together pick the settings, so neighbouring ports differ. With k = 5
            // the port gets limit 6, priority medium, state disabled and class-mode class-base.
            // The last three repeat every 16 values of k and the limit every 31.
            uint32_t k = round + p;
            type(p, cmd_custom_poe_portPowerLimit_set, "limit", std::to_string(1 + k % 31));
            type(p, cmd_custom_poe_portPriority_set, "priority", priorities[k % 4]);
            type(p, cmd_custom_poe_portAdminEnable_set, "state", (k / 4) % 2 ? "disabled" : "enabled");
            type(p, cmd_custom_poe_limitMode_set, "class-mode", (k / 8) % 2 ? "user-defined" : "class-base");
        }
        // A copy, because the reset below changes the record that rec() refers to.
        cfg_poe_record_t before = rec();
        Config config = written();
        simhost::reset();
        replay(config);
        ASSERT_EQ(memcmp(&rec(), &before, sizeof before), 0);
    }
}

TEST_F(PoeSave, EveryBudgetReplaysToTheSameRecord)
{
    // Covers 735 budgets. At 410 the writer produces no line, so there the record must match
    // through the factory value alone.
    for (uint32_t watts = 6; watts <= 740; ++watts) {
        simhost::reset();
        Line{{"poe", "power-budget", std::to_string(watts)}, {std::to_string(watts)}}.run(
            cmd_custom_poe_powerbudget_set);
        cfg_poe_record_t before = rec();
        Config config = written();
        simhost::reset();
        replay(config);
        ASSERT_EQ(memcmp(&rec(), &before, sizeof before), 0) << watts;
    }
}

TEST_F(PoeSave, ValuesOffTheCommandGridReplayToTheNearestSetting)
{
    rec().powerBudget = 4105;
    rec().powerLimit[3] = 157;
    // 4105 is written as 410 and 157 as 31. Typed again they become 4100 and 155, so the part
    // below one watt is lost.
    Config config = written();
    simhost::reset();
    replay(config);
    EXPECT_EQ(rec().powerBudget, 4100);
    EXPECT_EQ(rec().powerLimit[3], 155);
}

} // namespace

// The PoE commands: value coding, the interface-mode port loop, refusals and user stops.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "cases.h"
#include "custom/sal.h"
#include "fixture.h"
#include "poe_fields.h"
#include "poe_controller.h"

namespace {

// Shared helpers for driving a command and looking at both places it leaves traces: the requests
// sent to the driver and the stored PoE record.
class PoeCommand : public HostTest {
protected:
    // Returned by reference, so a test can also seed the record by assigning to it.
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }

    // "poe <keyword> <word>": the word is the one argument.
    static uint32_t poe(cmd_handler_fn handler, const char *keyword, const std::string &word)
    {
        return Line{{"poe", keyword, word}, {word}}.run(handler);
    }

    static std::vector<simhost::DriverRequest> sent(uint32_t code)
    {
        // The matches are copied, so the result stays valid when the driver log grows or is
        // cleared later.
        std::vector<simhost::DriverRequest> out;
        for (const auto &r : simhost::driver_log())
            if (r.code == code)
                out.push_back(r);
        return out;
    }

    static std::vector<uint32_t> ports_sent()
    {
        // One entry for each request, not for each port: a port that is sent two requests appears
        // twice.
        std::vector<uint32_t> out;
        for (const auto &r : simhost::driver_log())
            out.push_back(r.req().poePort);
        return out;
    }
};

// A port command's word, the request value it sends and the record entry that keeps it.
struct Coding {
    cmd_handler_fn handler;
    const char *keyword;
    const char *word;
    // Held by reference, so the field descriptions must outlive the table.
    const PoeField &field; // its request and its entry
    size_t offset;         // of the value in the request
    uint32_t value;        // sent and kept
};

// GoogleTest finds this overload by the argument's type and shows the command in its messages;
// without it a row would be printed as raw bytes.
void PrintTo(const Coding &c, std::ostream *os) { *os << c.keyword << " " << c.word; }

// Priorities run from 0 for low to 3 for critical, and the short form "cr" is accepted as well. A
// power limit is sent as five times its number, so 31 becomes 155 and 1 becomes 5. The
// user-defined class mode is 2 and the class-based one 1.
const Coding kCodings[] = {
    {cmd_custom_poe_portAdminEnable_set, "state", "enabled", kAdminState, 52, 1},
    {cmd_custom_poe_portAdminEnable_set, "state", "disabled", kAdminState, 52, 0},
    {cmd_custom_poe_portPriority_set, "priority", "critical", kPriority, 48, 3},
    {cmd_custom_poe_portPriority_set, "priority", "cr", kPriority, 48, 3},
    {cmd_custom_poe_portPriority_set, "priority", "high", kPriority, 48, 2},
    {cmd_custom_poe_portPriority_set, "priority", "medium", kPriority, 48, 1},
    {cmd_custom_poe_portPriority_set, "priority", "low", kPriority, 48, 0},
    {cmd_custom_poe_portPowerLimit_set, "limit", "31", kPowerLimit, 49, 155},
    {cmd_custom_poe_portPowerLimit_set, "limit", "15", kPowerLimit, 49, 75},
    {cmd_custom_poe_portPowerLimit_set, "limit", "1", kPowerLimit, 49, 5},
    {cmd_custom_poe_limitMode_set, "class-mode", "user-defined", kClassMode, 50, 2},
    {cmd_custom_poe_limitMode_set, "class-mode", "class-base", kClassMode, 50, 1},
};

class PoeCommandCoding : public PoeCommand, public ::testing::WithParamInterface<Coding> {};

TEST_P(PoeCommandCoding, ValueCodingOfEachPortCommand)
{
    const Coding &c = GetParam();
    // Start from the other end so that a value that was never sent cannot pass.
    rec().adminState[6] = rec().priority[6] = rec().classMode[6] = 9;
    // 9 is used here too because no row of the table expects it.
    rec().powerLimit[6] = 9;
    simhost::select_ports({6});
    EXPECT_EQ(poe(c.handler, c.keyword, c.word), 0u);
    // Filtered by code because the class-mode command sends a second request, with another code,
    // for the same port.
    auto reqs = sent(c.field.code);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].req().poePort, 6);
    EXPECT_EQ(reqs[0].bytes[c.offset], c.value);
    // The record has to hold the same number as the request, since the two are set by separate
    // steps.
    EXPECT_EQ(c.field.kept(rec(), 6), c.value);
    EXPECT_EQ(printed(), "");
}

INSTANTIATE_TEST_SUITE_P(, PoeCommandCoding, ::testing::ValuesIn(kCodings), [](const auto &info) {
    return case_name(std::string(info.param.keyword) + " " + info.param.word);
});

TEST_F(PoeCommand, ClassModeSendsTheMatchingClassification)
{
    simhost::select_ports({2});
    poe(cmd_custom_poe_limitMode_set, "class-mode", "user-defined");
    poe(cmd_custom_poe_limitMode_set, "class-mode", "class-base");
    const auto &log = simhost::driver_log();
    // Two commands with two requests each. The threshold goes first and the classification
    // follows: type 2 goes with classification 0, and type 1 with classification 1.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].code, 1032u);
    EXPECT_EQ(log[0].req().poeThresholdType, 2);
    EXPECT_EQ(log[1].code, 1033u);
    EXPECT_EQ(log[1].req().poeClassificationType, 0);
    EXPECT_EQ(log[2].req().poeThresholdType, 1);
    EXPECT_EQ(log[3].code, 1033u);
    EXPECT_EQ(log[3].req().poeClassificationType, 1);
    EXPECT_EQ(log[3].req().poePort, 2);
}

TEST_F(PoeCommand, RefusedThresholdSendsNoClassification)
{
    simhost::select_ports({2, 3});
    simhost::set_driver_fault([](uint32_t code, const drv_req_t &r) {
        // Only the threshold request for port 2 fails; port 3 goes through undisturbed.
        return code == 1032 && r.poePort == 2 ? simhost::E_DRIVER : 0u;
    });
    poe(cmd_custom_poe_limitMode_set, "class-mode", "user-defined");
    EXPECT_EQ(printed(), "Port ge3: Driver request failed\n");
    // Port 2 appears once because its classification was held back, and port 3 twice.
    EXPECT_EQ(ports_sent(), (std::vector<uint32_t>{2, 3, 3}));
    // Port 2 keeps the mode it had, as a refused threshold is not recorded.
    EXPECT_EQ(rec().classMode[2], 1u);
    EXPECT_EQ(rec().classMode[3], 2u);
}

TEST_F(PoeCommand, RefusedClassificationIsReportedAfterTheModeWasKept)
{
    simhost::select_ports({4});
    simhost::fail_driver(1033, simhost::E_DRIVER);
    poe(cmd_custom_poe_limitMode_set, "class-mode", "user-defined");
    EXPECT_EQ(printed(), "Port ge5: Driver request failed\n");
    // The driver had already accepted the threshold, so the record keeps the new mode and is not
    // put back when the second request fails.
    EXPECT_EQ(rec().classMode[4], 2u);
}

TEST_F(PoeCommand, SelectionAcrossThePoeEdge)
{
    // Ports 46 and 47 are the last two with PoE; 48 and 49 are the uplinks named xe1 and xe2.
    simhost::select_range(46, 49);
    EXPECT_EQ(poe(cmd_custom_poe_portPowerLimit_set, "limit", "20"), 0u);
    EXPECT_EQ(ports_sent(), (std::vector<uint32_t>{46, 47}));
    // 20 times 5.
    EXPECT_EQ(rec().powerLimit[46], 100);
    EXPECT_EQ(rec().powerLimit[47], 100);
    // These notices go through the pager, where the user can stop, while driver refusals are
    // printed directly.
    EXPECT_EQ(simhost::more_text(), "PoE is not supported on xe1!\nPoE is not supported on xe2!\n");
    EXPECT_EQ(printed(), "");
}

TEST_F(PoeCommand, RefusedPortsArePrintedAndTheLoopGoesOn)
{
    simhost::select_ports({1, 5, 9});
    // Fails for port 5 alone, whatever the request, with working ports selected on either side of
    // it.
    simhost::set_driver_fault([](uint32_t, const drv_req_t &r) { return r.poePort == 5 ? simhost::E_DRIVER : 0u; });
    EXPECT_EQ(poe(cmd_custom_poe_portPriority_set, "priority", "high"), 0u);
    EXPECT_EQ(printed(), "Port ge6: Driver request failed\n");
    EXPECT_EQ(rec().priority[1], 2u);
    // The refused port keeps its old priority, and the command as a whole still returns 0.
    EXPECT_EQ(rec().priority[5], 0u);
    EXPECT_EQ(rec().priority[9], 2u);
}

TEST_F(PoeCommand, UserStopAtNotSupportedEndsTheCommand)
{
    simhost::select_ports({3, 48, 49, 50});
    // The first pager call is the notice for port 48. Port 3 has been set by then and stays set;
    // stopping ends the loop but undoes nothing.
    simhost::more_stop_at(1);
    EXPECT_EQ(poe(cmd_custom_poe_portAdminEnable_set, "state", "disabled"), 0u);
    EXPECT_EQ(ports_sent(), (std::vector<uint32_t>{3}));
    EXPECT_EQ(simhost::more_calls(), 1u); // nothing asked about 49 and 50
}

TEST_F(PoeCommand, PortCountIsAskedBeforeEachPort)
{
    simhost::set_port_count(40);
    simhost::select_ports({0, 1, 2, 3, 39, 40, 45});
    // The switch shrinks under the command after port 1 was set.
    simhost::set_driver_fault([](uint32_t, const drv_req_t &r) {
        // The hook fails no request; it is used to change the port count while the loop is
        // running.
        if (r.poePort == 1)
            simhost::set_port_count(3);
        return 0u;
    });
    poe(cmd_custom_poe_portAdminEnable_set, "state", "disabled");
    // Port 2 is still below the new count of 3, while 3 and 39 no longer are. A count read once at
    // the start would have let both through.
    EXPECT_EQ(ports_sent(), (std::vector<uint32_t>{0, 1, 2}));
    // Selected ports beyond the switch's count are passed over silently, without the notice given
    // for ports that lack PoE.
    EXPECT_EQ(simhost::more_text(), "");
}

struct BudgetWord {
    const char *name; // the word, in watts
    uint16_t budget;  // in tenths of a watt
};

class PoeCommandBudget : public PoeCommand, public ::testing::WithParamInterface<BudgetWord> {};

TEST_P(PoeCommandBudget, PowerBudgetUsesTheAllocationSource)
{
    const auto [word, budget] = GetParam();
    // Source 2 is not the one in use at the start, so the number in the budget request must come
    // from the driver's answer and not from a fixed value.
    ASSERT_TRUE(simhost::poe::set_active_source(2));
    simhost::clear_driver_log();
    EXPECT_EQ(poe(cmd_custom_poe_powerbudget_set, "power-budget", word), 0u);
    const auto &log = simhost::driver_log();
    ASSERT_EQ(log.size(), 2u);
    // The first request asks which source is active, the second sets the budget for that source.
    EXPECT_EQ(log[0].code, 1093u);
    EXPECT_EQ(log[1].code, 1035u);
    EXPECT_EQ(log[1].req().poeSource, 2);
    EXPECT_EQ(log[1].req().poeBudget, budget);
    // The auxiliary budget is 60 whatever word was given.
    EXPECT_EQ(log[1].req().poeBudgetAux, 60);
    EXPECT_EQ(rec().powerBudget, budget);
    EXPECT_EQ(simhost::poe::source_budget(2), budget);
    EXPECT_EQ(simhost::more_text(), "");
}

// The word is multiplied by ten: 740 becomes 7400. 410 gives 4100, the value a negated line
// restores.
const BudgetWord kBudgetWords[] = {{"740", 7400}, {"6", 60}, {"410", 4100}};
INSTANTIATE_TEST_SUITE_P(, PoeCommandBudget, ::testing::ValuesIn(kBudgetWords), RowName());

TEST_F(PoeCommand, PowerBudgetFailures)
{
    simhost::fail_driver(1093, simhost::E_DRIVER);
    EXPECT_EQ(poe(cmd_custom_poe_powerbudget_set, "power-budget", "300"), 0u);
    // Without knowing the active source, the command must not send a budget at all.
    EXPECT_TRUE(sent(1035).empty());
    EXPECT_EQ(simhost::more_text(), "Error:Set power budget of poe failed");
    simhost::fail_driver(1093, 0);
    // Emptied between the steps, as the same message is expected each time and an old one would
    // hide a missing one.
    simhost::clear_more();

    simhost::fail_driver(1035, simhost::E_DRIVER);
    EXPECT_EQ(poe(cmd_custom_poe_powerbudget_set, "power-budget", "300"), 0u);
    EXPECT_EQ(simhost::more_text(), "Error:Set power budget of poe failed");
    // The budget in the record is still the default, because it is stored only after the driver
    // has accepted it.
    EXPECT_EQ(rec().powerBudget, 4100);
    simhost::fail_driver(1035, 0);
    simhost::clear_more();

    // The driver took it but the record could not keep it: still reported.
    simhost::fail_store_open(CFG_ID_POE, 61);
    EXPECT_EQ(poe(cmd_custom_poe_powerbudget_set, "power-budget", "300"), 0u);
    EXPECT_EQ(simhost::more_text(), "Error:Set power budget of poe failed");
    // The driver keeps the 3000 it accepted for source 0; only the saved copy is missing, so the
    // two differ after this failure.
    EXPECT_EQ(simhost::poe::source_budget(0), 3000);
}

// offset is the byte position of the value in the request, and value is the default that must be
// found there.
struct NegatedLine {
    const char *name; // the command's keyword
    cmd_handler_fn handler;
    std::vector<std::string> words;
    uint32_t code;
    size_t offset;
    uint32_t value;
};

// The defaults are the enabled state, low priority, a limit of 31 sent as 155, the class-based
// mode and a budget of 410 watts sent as 4100. One row uses the short "n" to show that it negates
// as well.
const NegatedLine kNegatedLines[] = {
    {"state", cmd_custom_poe_portAdminEnable_set, {"no", "poe", "state"}, 1034, 52, 1},
    {"priority", cmd_custom_poe_portPriority_set, {"n", "poe", "priority"}, 1030, 48, 0},
    {"limit", cmd_custom_poe_portPowerLimit_set, {"no", "poe", "limit"}, 1031, 49, 155},
    {"class-mode", cmd_custom_poe_limitMode_set, {"no", "poe", "class-mode"}, 1032, 50, 1},
    {"power-budget", cmd_custom_poe_powerbudget_set, {"no", "poe", "power-budget"}, 1035, 40, 4100},
};

class PoeCommandNegated : public PoeCommand, public ::testing::WithParamInterface<NegatedLine> {};

TEST_P(PoeCommandNegated, NegatedLinesRestoreTheDefaults)
{
    // The argument passed below is "disabled", which would give 0 for the state row; the expected
    // 1 shows that the argument is ignored.
    const NegatedLine &c = GetParam();
    simhost::select_ports({7});
    // Whatever word comes with a negated line, the default is set.
    Line{c.words, {"disabled"}}.run(c.handler);
    auto reqs = sent(c.code);
    ASSERT_EQ(reqs.size(), 1u);
    // One byte is enough for every field but the budget: 4100 is 0x1004 and would be cut short.
    uint32_t v = reqs[0].bytes[c.offset];
    if (c.code == 1035) { // the budget is a 16-bit field in native order
        uint16_t w;
        memcpy(&w, &reqs[0].bytes[c.offset], sizeof w);
        v = w;
    }
    EXPECT_EQ(v, c.value);
}

INSTANTIATE_TEST_SUITE_P(, PoeCommandNegated, ::testing::ValuesIn(kNegatedLines), RowName());

TEST_F(PoeCommand, NoWithACapitalIsNotANegation)
{
    // The word decides.
    simhost::select_ports({7});
    Line{{"No", "poe", "state"}, {"disabled"}}.run(cmd_custom_poe_portAdminEnable_set);
    // Taken as a negation, the line would have set the default of 1.
    EXPECT_EQ(rec().adminState[7], 0u);
}

TEST_F(PoeCommand, LineWithoutItsWordDoesNothing)
{
    simhost::select_ports({1});
    // A line that is not negated and has no argument gives the handler no value, so it must return
    // before it sends a request. The extra parentheses in the check keep the macro from splitting
    // the braced lists at their commas.
    for (cmd_handler_fn h : {cmd_custom_poe_portAdminEnable_set, cmd_custom_poe_portPriority_set,
                             cmd_custom_poe_portPowerLimit_set, cmd_custom_poe_limitMode_set,
                             cmd_custom_poe_powerbudget_set, cmd_custom_poe_class1_tolerance_set})
        EXPECT_EQ((Line{{"poe"}, {}}.run(h)), 0u);
    EXPECT_TRUE(simhost::driver_log().empty());
}

// No row offers it; the host passes the number as the first argument word.
uint32_t tolerance(const std::string &word)
{
    return Line{{"poe", "class1-tolerance", word}, {word}}.run(cmd_custom_poe_class1_tolerance_set);
}

TEST_F(PoeCommand, ClassOneTolerance)
{
    EXPECT_EQ(tolerance("510"), 0u);
    ASSERT_EQ(sent(1037).size(), 1u);
    // 510 is 0x1FE, and its low byte 0xFE is 254.
    EXPECT_EQ(sent(1037)[0].req().poeClass1Tolerance, 254); // low 8 bits of 510
    EXPECT_EQ(simhost::poe::system().class1Tolerance, 254);
    // This setting goes to the driver alone and is not kept in a record.
    EXPECT_TRUE(simhost::store_log().empty());

    simhost::fail_driver(1037, simhost::E_DRIVER);
    // A refused request is reported through the pager, and the command still returns 0, as the
    // budget command does.
    EXPECT_EQ(tolerance("1"), 0u);
    EXPECT_EQ(simhost::more_text(), "Error:Set class1 tolerance of poe failed");
}

} // namespace

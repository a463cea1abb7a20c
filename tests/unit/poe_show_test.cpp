// "show poe": the table for a mixed switch, failures, user stops, port range and live figures.
#include <array>
#include <cstdio>
#include <sstream>

#include "cases.h"
#include "custom/sal.h"
#include "fixture.h"
#include "poe_controller.h"

namespace {

// Raw figures as the driver reports them: power in tenths of a watt, current in milliamperes, and
// voltage in steps of about 0.06445 V. So 829 is shown as 53.4 and a power of 64 as 6.4.
struct Reading {
    uint8_t status;
    uint16_t voltage, current, power;
    uint8_t poeClass;
};

// A driver that answers the report's two queries from fixed figures.
struct FixedDriver {
    // Not a multiple of ten, to show that the budget is printed in whole watts, rounded down: 410.
    uint16_t budget = 4105;
    uint16_t allocated = 1234;
    std::array<Reading, 64> ports{};

    // Fills only the answer fields of the two queries; any other request succeeds with its record
    // unchanged.
    uint32_t answer(uint32_t code, drv_req_t &r) const
    {
        if (code == DRV_POE_GLOBAL_CONFIG_GET) {
            r.poeBudget = budget;
            r.poeBudgetAux = 60;
            r.poeAllocated = allocated;
        } else if (code == DRV_POE_PORT_CONFIG_GET) {
            // The port comes straight from the request and is not checked against the 64 entries.
            const Reading &p = ports[r.poePort];
            r.poeStatus = p.status;
            r.poeVoltage = p.voltage;
            r.poeCurrent = p.current;
            r.poeMeasureInfo = 0;
            r.poePower = p.power;
            r.poeClass = p.poeClass;
        }
        return 0;
    }
};

// Joins the two sources of the table: settings come from the stored record, live figures from the
// driver. A test sets both, runs the command through show() and compares the collected pager text.
class PoeShow : public HostTest {
protected:
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }
    static uint32_t show() { return Line{{"show", "poe"}, {}}.run(cmd_custom_poe_global_show); }

    void use_fixed_driver()
    {
        // The lambda holds `this`, not a copy of fixed_, so readings set afterwards still count.
        // mixed_switch relies on that when it installs the driver before filling the ports.
        simhost::set_driver_stand_in([this](uint32_t code, drv_req_t &r) { return fixed_.answer(code, r); });
    }

    // Sets one table row from both sides: the first four values go into the record, the reading
    // into the driver.
    void port(uint32_t p, uint32_t classMode, uint16_t limit, uint32_t priority, uint32_t admin, Reading reading)
    {
        rec().classMode[p] = classMode;
        rec().powerLimit[p] = limit;
        rec().priority[p] = priority;
        rec().adminState[p] = admin;
        fixed_.ports[p] = reading;
    }

    // Ten PoE ports (N = 18) with every status, unknown codes and both limit modes.
    void mixed_switch()
    {
        // The table leaves out the last eight ports, so 18 ports give the ten rows filled below.
        simhost::set_port_count(18);
        use_fixed_driver();
        port(0, 1, 155, 0, 1, {2, 829, 120, 64, 2});    // class-base, delivering
        port(1, 2, 155, 3, 1, {2, 830, 500, 265, 4});   // user-defined, delivering
        port(2, 1, 155, 0, 0, {0, 0, 0, 0, 0});         // disabled
        port(3, 1, 155, 1, 1, {1, 829, 10, 5, 3});      // searching: readings not shown
        port(4, 3, 100, 4, 1, {8, 0, 0, 0, 0});         // codes past every table
        port(5, 0, 50, 2, 2, {4, 0, 0, 0, 1});          // mode 0, state 2
        port(6, 1, 155, 0, 1, {3, 0, 0, 0, 0});
        port(7, 1, 155, 0, 1, {5, 0, 0, 0, 0});
        port(8, 1, 155, 0, 1, {6, 0, 0, 0, 0});
        port(9, 2, 5, 0, 1, {7, 0, 0, 0, 0});
    }

    FixedDriver fixed_;
};

// Fits both the fixed budget of 4105 and the factory 4100, since each prints as 410. The allocated
// figure needs the fixed driver's 1234.
const char kHeader[] =
    "\n"
    "PowerBudget               :   410(W)  \n"
    "Allocated Power           : 123.4(W)  \n"
    "  Port    |  State  |  Priority  | Power Limit Type | User Powerlimit(W) |   Status       | Voltage(V) | "
    "Current(mA) | Power(W) | Class\n"
    "----------+---------+------------+------------------+--------------------|----------------|------------|"
    "-------------|----------|---------\n";

// Only delivering rows have figures; the others end after the status. The limit column stays blank
// for class mode 1 and is filled for 0, 2 and 3, at a fifth of the stored value. A delivering port
// with a user-defined limit shows "--" instead of its class. Mode 0 reads "Auto Class" and mode 1
// "Auto-class".
const char kMixedRows[] =
    "  ge1        enable     Low           Auto-class                           Delivering          53.4      "
    "    120         6.4        2 \n"
    "  ge2        enable     Critical      User Defined             31          Delivering          53.5      "
    "    500        26.5        --   \n"
    "  ge3        disable    Low           Auto-class                           Disabled         \n"
    "  ge4        enable     Medium        Auto-class                           Searching        \n"
    "  ge5        enable     Unknow        Unknow                   20          Unknow           \n"
    "  ge6        disable    High          Auto Class               10          Fault            \n"
    "  ge7        enable     Low           Auto-class                           Test Mode        \n"
    "  ge8        enable     Low           Auto-class                           Others Fault     \n"
    "  ge9        enable     Low           Auto-class                           Requesting Power \n"
    "  ge10       enable     Low           User Defined              1          Applying         \n";

TEST_F(PoeShow, MixedSwitch)
{
    mixed_switch();
    EXPECT_EQ(show(), 0u);
    EXPECT_EQ(simhost::more_text(), std::string(kHeader) + kMixedRows + "\n");
    // The whole report goes through the pager; nothing is printed past it.
    EXPECT_EQ(printed(), "");
    EXPECT_TRUE(simhost::store_balanced());
}

TEST_F(PoeShow, GlobalQueryFailurePrintsOnlyTheError)
{
    simhost::fail_driver(DRV_POE_GLOBAL_CONFIG_GET, simhost::E_DRIVER);
    EXPECT_EQ(show(), static_cast<uint32_t>(-1));
    EXPECT_EQ(simhost::more_text(), "Error:Get global config of poe failed\n");
    // The command gives up after the global query, before it asks for any port.
    EXPECT_EQ(simhost::driver_log().size(), 1u);
}

TEST_F(PoeShow, PortQueryFailureEndsTheTable)
{
    mixed_switch();
    simhost::set_driver_fault([](uint32_t code, const drv_req_t &r) {
        // Only the third port fails, so the rows of the first two must already be out.
        return code == DRV_POE_PORT_CONFIG_GET && r.poePort == 2 ? simhost::E_DRIVER : 0u;
    });
    EXPECT_EQ(show(), static_cast<uint32_t>(-1));
    std::string rows = kMixedRows;
    // Port index 2 is named ge3, so cutting there leaves the rows of ge1 and ge2. The error text
    // follows them directly, without a line break.
    rows = rows.substr(0, rows.find("  ge3"));
    EXPECT_EQ(simhost::more_text(), kHeader + rows + "Error: poe port measurements query get failed");
    EXPECT_EQ(simhost::driver_log().back().req().poePort, 2);
}

TEST_F(PoeShow, StopAtEveryTextEndsWithZero)
{
    mixed_switch();
    ASSERT_EQ(show(), 0u);
    const std::string full = simhost::more_text();
    // The number of pager calls in a complete run gives the last possible stopping point for the
    // loop.
    const size_t calls = simhost::more_calls();
    for (size_t k = 1; k <= calls; ++k) {
        SCOPED_TRACE(k);
        simhost::clear_more();
        simhost::more_stop_at(k);
        EXPECT_EQ(show(), 0u);
        EXPECT_EQ(simhost::more_calls(), k); // nothing after the stop
        // Whatever was shown up to the stop must be an exact beginning of the full report.
        EXPECT_EQ(full.compare(0, simhost::more_text().size(), simhost::more_text()), 0);
    }
    // A stop at either error message is a stop too.
    simhost::more_stop_at(1);
    simhost::fail_driver(DRV_POE_GLOBAL_CONFIG_GET, simhost::E_DRIVER);
    // The stop outweighs the failure: the same driver error without a stop returns -1.
    EXPECT_EQ(show(), 0u);
    // A result of 0 lifts the fault on the global query, so the next run gets as far as the ports.
    simhost::fail_driver(DRV_POE_GLOBAL_CONFIG_GET, 0);
    simhost::fail_driver(DRV_POE_PORT_CONFIG_GET, simhost::E_DRIVER);
    simhost::clear_more();
    simhost::more_stop_at(5);
    EXPECT_EQ(show(), 0u);
}

struct Listed {
    const char *name;
    uint32_t ports, listed;
};

// The rows follow from the port count less 8, at most 48: 60 ports would give 52 and are held to
// 48, 56 give exactly 48, and 8 leave none.
const Listed kListed[] = {
    {"60 ports", 60, 48}, {"16 ports", 16, 8}, {"56 ports", 56, 48}, {"8 ports", 8, 0},
};

class PoeShowPorts : public PoeShow, public ::testing::WithParamInterface<Listed> {};

TEST_P(PoeShowPorts, TableStopsEightPortsShortAndAt48)
{
    const Listed &c = GetParam();
    simhost::set_port_count(c.ports);
    ASSERT_EQ(show(), 0u);
    std::vector<uint32_t> asked;
    // Picks out the port queries; the global query is in the same log. Their order is checked too,
    // from port 0 upwards.
    for (const auto &r : simhost::driver_log())
        if (r.code == DRV_POE_PORT_CONFIG_GET)
            asked.push_back(r.req().poePort);
    ASSERT_EQ(asked.size(), c.listed);
    for (uint32_t p = 0; p < c.listed; ++p)
        EXPECT_EQ(asked[p], p);
}

INSTANTIATE_TEST_SUITE_P(, PoeShowPorts, ::testing::ValuesIn(kListed), RowName());

TEST_F(PoeShow, UnreadableRecordShowsZeroSettings)
{
    simhost::set_port_count(10);
    use_fixed_driver();
    // The command still succeeds. Settings it cannot read are shown as zeros: state disable,
    // priority Low, Auto Class and limit 0. The status comes from the driver, whose readings are
    // also zero here.
    simhost::fail_store_open(CFG_ID_POE, simhost::E_STORE);
    EXPECT_EQ(show(), 0u);
    EXPECT_EQ(simhost::more_text(),
              std::string(kHeader) +
                  "  ge1        disable    Low           Auto Class                0          Disabled         \n"
                  "  ge2        disable    Low           Auto Class                0          Disabled         \n\n");
}

// Reads the figures of one delivering line back: volts, milliamperes, watts, class.
struct Shown {
    double volts = 0, watts = 0;
    unsigned milliamps = 0, cls = 0;
};

Shown shown_line(const std::string &text, const std::string &name)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The blank after the name keeps "ge1" from matching the row of "ge12".
        if (line.rfind("  " + name + " ", 0) != 0)
            continue;
        size_t at = line.find("Delivering");
        Shown s;
        // The 10 is the length of "Delivering"; sscanf skips the padding between the columns. A
        // row with "--" for the class would leave cls at 0.
        if (at != std::string::npos)
            sscanf(line.c_str() + at + 10, "%lf %u %lf %u", &s.volts, &s.milliamps, &s.watts, &s.cls);
        return s;
    }
    // An absent row gives all zeros, as does a row that is not delivering, so the comparisons with
    // a powered port fail.
    return {};
}

TEST_F(PoeShow, FiguresAgreeWithTheController)
{
    namespace poe = simhost::poe;
    ASSERT_TRUE(poe::attach(0, 2, 6.4));
    ASSERT_TRUE(poe::attach(3, 4, 25.5));
    ASSERT_TRUE(poe::attach(11, 0, 12.2));
    ASSERT_TRUE(poe::attach(20, 1, 3.1));
    ASSERT_EQ(show(), 0u);
    const std::string text = simhost::more_text();

    char line[64];
    // The controller counts tenths of a watt; the width of 6 matches the column in the report.
    snprintf(line, sizeof line, "Allocated Power           :%6.1f(W)", poe::system().allocated / 10.0);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find("PowerBudget               :   410(W)"), std::string::npos);
    for (uint32_t p : {0u, 3u, 11u, 20u}) {
        SCOPED_TRACE(p);
        poe::Port v = poe::port(p);
        Shown s = shown_line(text, simhost::port_name(p));
        // The table shows one decimal, so rounding alone can account for 0.05; the rest is slack
        // for floating point.
        EXPECT_NEAR(s.volts, v.voltage * 0.06445, 0.051);
        EXPECT_EQ(s.milliamps, v.current);
        // Tenths of a watt fit the printed decimal exactly, so the tolerance covers only
        // floating-point error.
        EXPECT_NEAR(s.watts, v.power / 10.0, 0.01);
        EXPECT_EQ(s.cls, v.detectedClass);
    }
    // Port 1 had nothing attached, so its row must show Searching while its neighbour delivers.
    EXPECT_NE(text.find("  ge2        enable     Low           Auto-class                           Searching"),
              std::string::npos);
}

} // namespace

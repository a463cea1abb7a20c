// The simulated PoE controller: detection, allocation, budget by priority, measurements,
// and its answers through the driver channel.
#include "fixture.h"
#include "poe_controller.h"

namespace {

namespace poe = simhost::poe;

// Two routes lead to the same model: direct calls in `poe`, and driver requests built by `ask` and
// `send`. Tests set state through one route and check it through the other, so powers appear in
// several scales. `attach` and `set_draw` take watts, measurements, allocations and budgets count
// 0.1 W, and port limits count 0.2 W.
class PoeController : public HostTest {
protected:
    // Starts from a zeroed request, so a field that is still 0 in the returned copy may be one the
    // query did not fill. The result code is dropped unless `rc` is given.
    static drv_req_t ask(uint32_t code, uint8_t port = 0, uint32_t *rc = nullptr)
    {
        drv_req_t r{};
        r.poePort = port;
        uint32_t result = glue_util_ioctl(code, &r);
        if (rc != nullptr)
            *rc = result;
        return r;
    }
    // Takes the request by value: the caller's copy stays as it was and can be extended for the
    // next call, but anything the driver writes back is lost.
    static uint32_t send(uint32_t code, drv_req_t r) { return glue_util_ioctl(code, &r); }
};

TEST_F(PoeController, FactoryStateSearchesOnEveryPort)
{
    for (uint32_t p = 0; p < poe::kPorts; ++p) {
        poe::Port v = poe::port(p);
        EXPECT_EQ(v.status, poe::Searching) << p;
        EXPECT_EQ(v.maxPower, 155);
        EXPECT_EQ(v.thresholdType, 1);
    }
    // Channel numbers run past the ports: 48 can be queried, but it reports Disabled instead of
    // Searching.
    EXPECT_EQ(poe::port(48).status, poe::Disabled); // channel without a port
    poe::System s = poe::system();
    EXPECT_EQ(s.budget, 4100);
    EXPECT_EQ(s.aux, 60);
    EXPECT_EQ(s.allocated, 0);
}

TEST_F(PoeController, ClassBaseAllocatesTheClassPower)
{
    // Indexed by class, in 0.1 W. Class 0 reserves the same 15.4 W as class 3.
    const uint16_t expected[] = {154, 40, 70, 154, 300};
    for (uint8_t c = 0; c <= 4; ++c) {
        // The loop value is both port and class, so ports 0 to 4 each hold a device of a different
        // class.
        ASSERT_TRUE(poe::attach(c, c, 3.5));
        poe::Port v = poe::port(c);
        EXPECT_EQ(v.status, poe::Delivering);
        EXPECT_EQ(v.detectedClass, c);
        EXPECT_EQ(v.allocated, expected[c]);
    }
    EXPECT_EQ(poe::system().allocated, 154 + 40 + 70 + 154 + 300);
    // Consumption follows the draw, not the reservation: five devices at 3.5 W give 175, while 718
    // is allocated.
    EXPECT_EQ(poe::system().consumed, 5 * 35);
    EXPECT_EQ(poe::system().delivering, 5);
}

TEST_F(PoeController, MeasurementsUseTheDriverUnits)
{
    ASSERT_TRUE(poe::attach(7, 2, 6.4));
    poe::Port v = poe::port(7);
    EXPECT_EQ(v.power, 64);
    EXPECT_NEAR(v.voltage * 0.06445, 53.4, 0.1); // 829 steps at light load
    EXPECT_NEAR(v.current, 6.4 / 53.4 * 1000, 2);
    // Voltage times current must give back the power. One milliamp is worth about 0.053 W here, so
    // 119 and 120 mA pass, while 118 and 121 mA fall outside the tolerance.
    EXPECT_NEAR(v.voltage * 0.06445 * v.current / 1000, 6.4, 0.05);

    // A device that draws nothing is still attached, which is why the detach below succeeds.
    ASSERT_TRUE(poe::set_draw(7, 0));
    EXPECT_EQ(poe::port(7).current, 0);
    ASSERT_TRUE(poe::detach(7));
    v = poe::port(7);
    EXPECT_EQ(v.status, poe::Searching);
    EXPECT_EQ(v.voltage, 0);
    EXPECT_EQ(v.detectedClass, 0);
}

TEST_F(PoeController, UserLimitAllocatesAndTripsOnOverload)
{
    // With threshold type 2 the reservation comes from the port's limit instead of the class: 50
    // steps of 0.2 W reserve 100, where class 4 would take 300 under type 1.
    ASSERT_EQ(poe::set_threshold_type(3, 2), 0u);
    ASSERT_EQ(poe::set_max_power(3, 50), 0u); // 10 W
    ASSERT_TRUE(poe::attach(3, 4, 9.9));
    EXPECT_EQ(poe::port(3).status, poe::Delivering);
    EXPECT_EQ(poe::port(3).allocated, 100);
    // The draw moves from 9.9 W, just under the 10 W limit, to 10.2 W, just over it. The port then
    // faults and gives its whole reservation back to the budget.
    ASSERT_TRUE(poe::set_draw(3, 10.2));
    EXPECT_EQ(poe::port(3).status, poe::Fault);
    EXPECT_EQ(poe::port(3).power, 0);
    EXPECT_EQ(poe::system().allocated, 0);
}

TEST_F(PoeController, AdminStatesTurnPowerOff)
{
    ASSERT_TRUE(poe::attach(0, 1, 3));
    ASSERT_TRUE(poe::attach(1, 1, 3));
    // Disabling one port must leave its neighbour delivering. The global switch further down also
    // disables port 5, which has no device.
    ASSERT_EQ(poe::set_pse_enable(1, 0), 0u);
    EXPECT_EQ(poe::port(0).status, poe::Delivering);
    EXPECT_EQ(poe::port(1).status, poe::Disabled);
    ASSERT_EQ(poe::set_global_enable(0), 0u);
    EXPECT_EQ(poe::port(0).status, poe::Disabled);
    EXPECT_EQ(poe::port(5).status, poe::Disabled);
    EXPECT_EQ(poe::system().allocated, 0);
}

TEST_F(PoeController, BudgetShedsLowestPriorityThenHighestPort)
{
    // Four class-4 devices (30 W each) on a 100 W budget: one must go.
    for (uint32_t p : {2u, 10u, 20u, 30u})
        ASSERT_TRUE(poe::attach(p, 4, 20));
    // All four fit the factory budget of 4100, so shedding starts only here: 4 x 300 = 1200
    // exceeds 1000, and dropping one leaves 900. Priorities are still equal, so port 30 goes as
    // the highest number.
    ASSERT_EQ(poe::set_source_budget(0, 1000, 60), 0u);
    EXPECT_EQ(poe::port(30).status, poe::RequestingPower);
    // A shed port keeps its detected class and waits for power; it does not go back to searching.
    EXPECT_EQ(poe::port(30).detectedClass, 4);
    EXPECT_EQ(poe::system().allocated, 900);

    // A priority change redistributes power at once. Ports 2, 10 and 20 remain at priority 0, so
    // port 20 now gives way to port 30.
    ASSERT_EQ(poe::set_priority(30, 3), 0u); // now the highest numbered low port goes
    EXPECT_EQ(poe::port(30).status, poe::Delivering);
    EXPECT_EQ(poe::port(20).status, poe::RequestingPower);

    // Only one reservation of 300 fits into 500, and priority 3 keeps it on port 30 although that
    // is the highest port number.
    ASSERT_EQ(poe::set_source_budget(0, 500, 60), 0u);
    EXPECT_EQ(poe::port(30).status, poe::Delivering);
    EXPECT_EQ(poe::port(2).status, poe::RequestingPower);
    EXPECT_EQ(poe::port(10).status, poe::RequestingPower);
    EXPECT_EQ(poe::system().allocated, 300);
}

TEST_F(PoeController, EachSourceKeepsItsBudget)
{
    // Source 2 is not active yet, so its new budget is stored without changing the system's. It
    // applies once the source is selected, and source 0 keeps 4100.
    ASSERT_EQ(poe::set_source_budget(2, 300, 60), 0u);
    EXPECT_EQ(poe::system().budget, 4100);
    ASSERT_TRUE(poe::set_active_source(2));
    EXPECT_EQ(poe::system().budget, 300);
    EXPECT_EQ(poe::source_budget(0), 4100);
    EXPECT_FALSE(poe::set_active_source(4));
}

// Device actions report refusal as false, settings as E_INVALID. Several values sit just past a
// limit: class 5 after 4, port limit 156 after the factory 155, source 4 after 3. Detaching or
// setting a draw needs an attached device, and port 0 has none because each attach above was
// refused.
TEST_F(PoeController, RefusesWhatAPseCannotDo)
{
    EXPECT_FALSE(poe::attach(48, 1, 3));
    EXPECT_FALSE(poe::attach(0, 5, 3));
    EXPECT_FALSE(poe::attach(0, 1, -1));
    EXPECT_FALSE(poe::attach(0, 1, 101));
    EXPECT_FALSE(poe::detach(0));
    EXPECT_FALSE(poe::set_draw(0, 1));
    EXPECT_EQ(poe::set_priority(0, 4), simhost::E_INVALID);
    EXPECT_EQ(poe::set_max_power(0, 156), simhost::E_INVALID);
    EXPECT_EQ(poe::set_threshold_type(0, 0), simhost::E_INVALID);
    EXPECT_EQ(poe::set_threshold_type(0, 3), simhost::E_INVALID);
    EXPECT_EQ(poe::set_pse_enable(64, 1), simhost::E_INVALID);
    EXPECT_EQ(poe::set_source_budget(4, 100, 60), simhost::E_INVALID);
    EXPECT_EQ(poe::set_source_budget(0, 7401, 60), simhost::E_INVALID);
    EXPECT_EQ(poe::set_priority(50, 2), 0u); // unwired channels keep settings
    EXPECT_EQ(poe::port(50).priority, 2);
}

TEST_F(PoeController, SettingRequestsReachTheModel)
{
    // The request gathers fields as it goes, so later sends carry the earlier values too; the code
    // decides which field is applied.
    drv_req_t r{};
    r.poePort = 9;
    r.poePriority = 2;
    EXPECT_EQ(send(DRV_POE_PORT_PRIORITY_SET, r), 0u);
    r.poeMaxPower = 75;
    EXPECT_EQ(send(DRV_POE_PORT_MAXPOWER_SET, r), 0u);
    r.poeThresholdType = 2;
    EXPECT_EQ(send(DRV_POE_PORT_TH_TYPE_SET, r), 0u);
    r.poeClassificationType = 0;
    EXPECT_EQ(send(DRV_POE_PORT_CLASSIFICATION_SET, r), 0u);
    r.poePseEnable = 0;
    EXPECT_EQ(send(DRV_POE_PORT_PSE_ENABLE_SET, r), 0u);
    // The port reset comes last, so the checks below also show that it keeps the settings made
    // before it. It is counted, and its selector value is remembered.
    r.poeSelector = 7;
    EXPECT_EQ(send(DRV_POE_PORT_RESET_SET, r), 0u);
    poe::Port v = poe::port(9);
    EXPECT_EQ(v.priority, 2);
    EXPECT_EQ(v.maxPower, 75);
    EXPECT_EQ(v.thresholdType, 2);
    EXPECT_EQ(v.classificationType, 0);
    EXPECT_EQ(v.pseEnable, 0);
    EXPECT_EQ(v.resets, 1u);
    EXPECT_EQ(v.lastResetValue, 7);

    drv_req_t g{};
    g.poeSource = 1;
    g.poeBudget = 2000;
    g.poeBudgetAux = 60;
    EXPECT_EQ(send(DRV_POE_SOURCE_BUDGET_SET, g), 0u);
    EXPECT_EQ(poe::source_budget(1), 2000);
    g.poeClass1Tolerance = 3;
    EXPECT_EQ(send(DRV_POE_CLASS1_TOLERANCE_SET, g), 0u);
    EXPECT_EQ(poe::system().class1Tolerance, 3);
    g.poeGlobalEnable = 0;
    EXPECT_EQ(send(DRV_POE_GLOBAL_PSE_ENABLE_SET, g), 0u);
    EXPECT_EQ(poe::system().globalEnable, 0);
    g.poeGlobalEnable = 2;
    EXPECT_EQ(send(DRV_POE_GLOBAL_PSE_ENABLE_SET, g), simhost::E_INVALID);
}

TEST_F(PoeController, QueriesAnswerFromTheModel)
{
    // Selecting a source other than 0 makes the `poeSource` answer below distinguishable from a
    // field left at zero.
    ASSERT_TRUE(poe::set_active_source(1));
    ASSERT_TRUE(poe::attach(4, 3, 12.5));
    poe::Port v = poe::port(4);

    drv_req_t r = ask(DRV_POE_PORT_CONFIG_GET, 4);
    EXPECT_EQ(r.poeStatus, poe::Delivering);
    EXPECT_EQ(r.poeClass, 3);
    EXPECT_EQ(r.poeVoltage, v.voltage);
    EXPECT_EQ(r.poeCurrent, v.current);
    EXPECT_EQ(r.poePower, 125);
    // The reservation of class 3 (15.4 W), next to the measured 12.5 W in `poePower`.
    EXPECT_EQ(r.poeMeasureInfo, 154);

    r = ask(DRV_POE_PORT_MEASUREMENTS_GET, 4);
    EXPECT_EQ(r.poePower, 125);
    EXPECT_EQ(r.poeStatus, 0); // not an answer of this query

    r = ask(DRV_POE_PORT_STATUS_GET, 4);
    EXPECT_EQ(r.poeStatus, poe::Delivering);
    EXPECT_EQ(r.poeClass, 3);

    r = ask(DRV_POE_TOTAL_ALLOCATED_GET);
    EXPECT_EQ(r.poeAllocated, 154);
    // What remains of the budget: 4100 - 154 = 3946. The auxiliary 60 is not subtracted.
    EXPECT_EQ(r.poeAllocatedInfo1, 4100 - 154);
    EXPECT_EQ(r.poeSource, 1);
    EXPECT_EQ(r.poeAllocatedInfo2, 1);

    r = ask(DRV_POE_GLOBAL_CONFIG_GET);
    EXPECT_EQ(r.poeBudget, 4100);
    EXPECT_EQ(r.poeBudgetAux, 60);
    EXPECT_EQ(r.poeAllocated, 154);

    // Built by hand because `ask` cannot set a selector; the answer must return it unchanged.
    drv_req_t pm{};
    pm.poeSelector = 5;
    ASSERT_EQ(glue_util_ioctl(DRV_POE_POWER_MANAGEMENT_GET, &pm), 0u);
    EXPECT_EQ(pm.poeSelector, 5);
    EXPECT_EQ(pm.poePmInfo1, 154);
    EXPECT_EQ(pm.poePmInfo2, 125);

    r = ask(DRV_POE_PORT_EXT_CONFIG_GET, 4);
    EXPECT_EQ(r.poeMaxPower, 155);
    EXPECT_EQ(r.poeClassificationType, 1);
    r = ask(DRV_POE_PORT_CONFIG_QUERY_GET, 4);
    EXPECT_EQ(r.poeClassificationType, 1);
    EXPECT_EQ(r.poeCfgInfo3, 155);

    uint32_t rc = 0;
    // An invalid port shows only in the result code, so this call passes `rc` and ignores the
    // returned request.
    ask(DRV_POE_PORT_CONFIG_GET, 64, &rc);
    EXPECT_EQ(rc, simhost::E_INVALID);
}

TEST_F(PoeController, ResetRestoresTheFactoryState)
{
    // Changes both a device and a setting, since the reset has to clear the two kinds of state.
    ASSERT_TRUE(poe::attach(1, 2, 5));
    ASSERT_EQ(poe::set_priority(1, 3), 0u);
    simhost::reset();
    EXPECT_FALSE(poe::port(1).attached);
    EXPECT_EQ(poe::port(1).priority, 0);
}

} // namespace

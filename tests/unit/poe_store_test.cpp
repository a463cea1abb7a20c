// The PoE record accessors: port checks, value widths, whole-switch settings and store faults.
#include <cstring>

#include "cases.h"
#include "fixture.h"
#include "poe_fields.h"

namespace {

// Drives the PoE accessors and compares what they leave in the record the simulated host keeps.
// rec() refers to that record itself, so a test can plant values without an accessor and see an
// accessor's writes at once. The parameterised suites walk tables of fields, ports and port
// counts; the plain tests cover narrowing, whole-record copies and store faults. Port count and
// faults are set through simhost before the calls they affect.
class PoeStore : public HostTest {
protected:
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }
};

class PoeStoreField : public PoeStore, public ::testing::WithParamInterface<PoeField> {};

TEST_P(PoeStoreField, EachAccessorPairOwnsOneField)
{
    const PoeField &f = GetParam();
    cfg_poe_record_t expected = rec();
    // The copy was taken before the set, so comparing whole records also catches a write to a
    // neighbouring port or another field.
    f.poke(expected, 5, 0xF7);
    ASSERT_EQ(f.set(5, 0x1F7), 0u); // the low 8 bits, zero-extended
    EXPECT_EQ(memcmp(&rec(), &expected, sizeof expected), 0);
    uint8_t out = 0;
    ASSERT_EQ(f.get(5, &out), 0u);
    EXPECT_EQ(out, 0xF7);
}

INSTANTIATE_TEST_SUITE_P(, PoeStoreField, ::testing::ValuesIn(kPoeFields), RowName());

TEST_F(PoeStore, ClassSetKeepsTheLowByte)
{
    ASSERT_EQ(cfg_kv_poe_class_set(3, 258), 0u);
    EXPECT_EQ(rec().classMode[3], 2u);
    rec().powerLimit[4] = 0x1234; // a wide entry from elsewhere reads back as its low byte
    uint8_t out = 0;
    ASSERT_EQ(cfg_kv_poe_limit_get(4, &out), 0u);
    EXPECT_EQ(out, 0x34);
}

struct PortCase {
    const char *name;
    uint32_t ports, lport, rc;
};

class PoeStorePort : public PoeStore, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PoeStorePort, PortCheck)
{
    const PortCase &c = GetParam();
    simhost::set_port_count(c.ports);
    for (const PoeField &f : kPoeFields) {
        // The fill value shows that a refused get leaves the caller's output alone.
        uint8_t out = 0xAA;
        EXPECT_EQ(f.set(c.lport, 0), c.rc) << f.name;
        EXPECT_EQ(f.get(c.lport, &out), c.rc) << f.name;
        if (c.rc != 0) {
            EXPECT_EQ(out, 0xAA) << f.name;
        }
    }
    // A refused port opens nothing.
    EXPECT_EQ(simhost::store_log().size(), c.rc == 0 ? 16u : 0u);
}

// A port must lie below both 48 and the port count: 48 of 60 fails the first limit, 40 of 40 the
// second.
const PortCase kPortCases[] = {
    {"56 ports, first", 56, 0, 0},   {"56 ports, last PoE", 56, 47, 0}, {"56 ports, first uplink", 56, 48, 30},
    {"56 ports, beyond", 56, 56, 30}, {"60 ports, port 48", 60, 48, 30}, {"40 ports, last", 40, 39, 0},
    {"40 ports, beyond", 40, 40, 30}, {"256 ports, port 255", 256, 255, 30},
};
INSTANTIATE_TEST_SUITE_P(, PoeStorePort, ::testing::ValuesIn(kPortCases), RowName());

struct ConfigCase {
    const char *name;
    uint32_t ports, setUpTo; // ports 0 .. setUpTo - 1 change
};

class PoeStorePortCount : public PoeStore, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(PoeStorePortCount, ConfigSetCoversThePoePortsBeforeTheLastEight)
{
    const ConfigCase &c = GetParam();
    simhost::set_port_count(c.ports);
    cfg_poe_record_t before = rec();
    ASSERT_EQ(cfg_kv_poe_config_set(70000, 258, 0x19B, 3, 0), 0u);
    EXPECT_EQ(rec().powerBudget, 4464); // 70000 cut to 16 bits
    for (uint32_t p = 0; p < CFG_POE_ENTRIES; ++p) {
        bool set = p < c.setUpTo;
        ASSERT_EQ(rec().classMode[p], set ? 2u : before.classMode[p]) << p;
        ASSERT_EQ(rec().powerLimit[p], set ? 0x9B : before.powerLimit[p]) << p;
        ASSERT_EQ(rec().priority[p], set ? 3u : before.priority[p]) << p;
        ASSERT_EQ(rec().adminState[p], set ? 0u : before.adminState[p]) << p;
    }
}

// The bound is the port count less eight, held between 0 and 48: 32 gives 24, 60 gives 48 rather
// than 52, and 3 gives 0, where a plain unsigned subtraction would wrap and change every entry.
const ConfigCase kConfigCases[] = {
    {"32 ports", 32, 24}, {"60 ports", 60, 48}, {"56 ports", 56, 48}, {"8 ports", 8, 0}, {"3 ports", 3, 0},
};
INSTANTIATE_TEST_SUITE_P(, PoeStorePortCount, ::testing::ValuesIn(kConfigCases), RowName());

TEST_F(PoeStore, GlobalAdminSetsAllPoePortsWhateverTheCount)
{
    simhost::set_port_count(10);
    // Entry 48 is the first past the PoE ports; its 7 must outlive a set whose 0x100 is stored as
    // 0.
    rec().adminState[48] = 7;
    ASSERT_EQ(cfg_kv_poe_globaladmin_set(0x100), 0u);
    for (uint32_t p = 0; p < 48; ++p)
        ASSERT_EQ(rec().adminState[p], 0u) << p;
    EXPECT_EQ(rec().adminState[48], 7u);
}

TEST_F(PoeStore, BudgetAndWholeRecord)
{
    ASSERT_EQ(cfg_kv_poe_powerbudget_set(0x11CE8), 0u); // 72936: low 16 bits 7400
    // With all bits set beforehand, a get that stored only 16 bits would leave the upper half
    // behind and miss 7400.
    uint32_t budget = 0xFFFFFFFF;
    ASSERT_EQ(cfg_kv_poe_powerbudget_get(&budget), 0u);
    EXPECT_EQ(budget, 7400u);

    // A non-zero reserved word and the 0x5A fill make the comparison fail if the get skips any
    // byte that differs.
    rec().reserved = 0xBEEF;
    cfg_poe_record_t copy;
    memset(&copy, 0x5A, sizeof copy);
    ASSERT_EQ(cfg_kv_poe_config_get(&copy), 0u);
    EXPECT_EQ(memcmp(&copy, &rec(), sizeof copy), 0);

    EXPECT_EQ(cfg_kv_poe_powerbudget_get(nullptr), 499u);
    EXPECT_EQ(cfg_kv_poe_config_get(nullptr), 499u);
    EXPECT_EQ(simhost::store_log().size(), 6u); // the null calls opened nothing
}

TEST_F(PoeStore, StoreFaultsReachTheCaller)
{
    simhost::fail_store_open(CFG_ID_POE, 61);
    uint8_t out = 0xAA;
    uint32_t budget = 0xAA;
    cfg_poe_record_t copy{};
    EXPECT_EQ(cfg_kv_poe_priority_set(1, 2), 61u);
    EXPECT_EQ(cfg_kv_poe_priority_get(1, &out), 61u);
    EXPECT_EQ(cfg_kv_poe_powerbudget_get(&budget), 61u);
    EXPECT_EQ(cfg_kv_poe_config_get(&copy), 61u);
    EXPECT_EQ(cfg_kv_poe_config_set(1, 1, 1, 1, 1), 61u);
    EXPECT_EQ(cfg_kv_poe_globaladmin_set(0), 61u);
    EXPECT_EQ(out, 0xAA);
    EXPECT_EQ(budget, 0xAAu);
    EXPECT_EQ(copy.powerBudget, 0);
    EXPECT_EQ(rec().priority[1], 0u);
    EXPECT_TRUE(simhost::store_balanced());
    // Zero lifts the open fault; otherwise the calls below would still return 61 and never reach
    // the close.
    simhost::fail_store_open(CFG_ID_POE, 0);

    // A failing close is the result, though the change was made and the output filled.
    simhost::fail_store_close(CFG_ID_POE, 62);
    EXPECT_EQ(cfg_kv_poe_priority_set(1, 2), 62u);
    EXPECT_EQ(rec().priority[1], 2u);
    EXPECT_EQ(cfg_kv_poe_priority_get(1, &out), 62u);
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(simhost::store_balanced());
}

} // namespace

// PoE driver requests and system functions: request bytes, value widths, answers, write-through.
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "custom/sal.h"
#include "fixture.h"

namespace {

using Bytes = std::array<uint8_t, sizeof(drv_req_t)>;

// A field of the request record: offset and width in bytes.
struct At {
    size_t offset;
    size_t width;
    uint32_t value;
};

// Stores `value` at `width` bytes in the record's native byte order.
void put_native(uint8_t *at, size_t width, uint32_t value)
{
    const uint8_t v8 = static_cast<uint8_t>(value);
    const uint16_t v16 = static_cast<uint16_t>(value);
    const void *src = width == 1 ? static_cast<const void *>(&v8)
                      : width == 2 ? static_cast<const void *>(&v16)
                                   : static_cast<const void *>(&value);
    memcpy(at, src, width);
}

Bytes expected_bytes(const std::vector<At> &fields)
{
    Bytes b{};
    for (const At &f : fields)
        put_native(b.data() + f.offset, f.width, f.value);
    return b;
}

class PoeRequest : public HostTest {
protected:
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }
    static const simhost::DriverRequest &last() { return simhost::driver_log().back(); }
};

// ---- What each request sends ----

struct Sent {
    const char *name;
    std::function<uint32_t()> call;
    uint32_t code;
    std::vector<At> fields; // everything else must be zero
};

uint8_t u8;
uint16_t u16;
uint8_t selector;

const std::vector<Sent> &sent_cases()
{
    static const std::vector<Sent> cases = {
        {"priority", [] { return ioctl_poe_port_priority_config_set(259, 0x102); }, 1030, {{24, 1, 3}, {48, 1, 2}}},
        {"maxpower", [] { return ioctl_poe_port_maxpower_config_set(7, 0x19B); }, 1031, {{24, 1, 7}, {49, 1, 0x9B}}},
        {"th type", [] { return ioctl_poe_power_th_type_config_set(47, 2); }, 1032, {{24, 1, 47}, {50, 1, 2}}},
        {"classification", [] { return ioctl_poe_port_classification_type_config_set(8, 1); }, 1033,
         {{24, 1, 8}, {51, 1, 1}}},
        {"pse enable", [] { return ioctl_poe_port_pse_enable_set(9, 0x101); }, 1034, {{24, 1, 9}, {52, 1, 1}}},
        {"budget", [] { return ioctl_poe_system_power_source_budget_set(0x102, 70000, 0x1003C); }, 1035,
         {{36, 1, 2}, {40, 2, 4464}, {42, 2, 60}}},
        {"global enable", [] { return ioctl_poe_global_pse_enable_set(0x101); }, 1036, {{60, 1, 1}}},
        {"class1 tolerance", [] { return sal_poe_system_class1_tolerance_set(0x1FE); }, 1037, {{70, 1, 0xFE}}},
        {"port reset", [] { return sal_poe_port_reset_set(300, 0x1AB); }, 1038, {{24, 1, 44}, {38, 1, 0xAB}}},
        {"status", [] { return ioctl_poe_port_status_query_get(259, &u8, &u8, &u8, &u8, &u8, &u8); }, 1092,
         {{24, 1, 3}}},
        {"allocated", [] { return ioctl_poe_total_power_allocated_query_get(&u16, &u16, &u8, &u8); }, 1093, {}},
        {"power management",
         [] {
             selector = 0x5A;
             return ioctl_poe_system_power_management_query_get(&selector, &u16, &u16, &u16, &u16);
         },
         1094, {{38, 1, 0x5A}}},
        {"ext config", [] { return ioctl_poe_port_ext_config_query_get(40, &u8, &u8, &u8, &u8, &u8); }, 1095,
         {{24, 1, 40}}},
        {"config query", [] { return ioctl_poe_port_config_query_get(41, &u8, &u8, &u8, &u8, &u8, &u8); }, 1096,
         {{24, 1, 41}}},
        {"measurements", [] { return ioctl_poe_port_measurements_query_get(42, &u16, &u16, &u16, &u16); }, 1097,
         {{24, 1, 42}}},
        {"port config", [] { return ioctl_poe_port_config_get(43, &u8, &u16, &u16, &u16, &u16, &u8); }, 1098,
         {{24, 1, 43}}},
        {"global config", [] { return ioctl_poe_global_config_get(&u16, &u16, &u16); }, 1099, {}},
        // The system functions send the same requests, ports cut alike.
        {"sal priority", [] { return sal_poe_port_priority_config_set(259, 0x103); }, 1030, {{24, 1, 3}, {48, 1, 3}}},
        {"sal maxpower", [] { return sal_poe_port_maxpower_config_set(256, 5); }, 1031, {{24, 1, 0}, {49, 1, 5}}},
        {"sal th type", [] { return sal_poe_power_th_type_config_set(1, 0x201); }, 1032, {{24, 1, 1}, {50, 1, 1}}},
        {"sal classification", [] { return sal_poe_port_classification_type_config_set(257, 0x100); }, 1033,
         {{24, 1, 1}}},
        {"sal pse enable", [] { return sal_poe_port_pse_enable_set(2, 1); }, 1034, {{24, 1, 2}, {52, 1, 1}}},
        {"sal budget", [] { return sal_poe_system_power_source_budget_set(1, 7400, 60); }, 1035,
         {{36, 1, 1}, {40, 2, 7400}, {42, 2, 60}}},
        {"sal global enable", [] { return sal_poe_global_pse_enable_set(1); }, 1036, {{60, 1, 1}}},
        {"sal status", [] { return sal_poe_port_status_query_get(260, &u8, &u8, &u8, &u8, &u8, &u8); }, 1092,
         {{24, 1, 4}}},
        {"sal allocated", [] { return sal_poe_total_power_allocated_query_get(&u16, &u16, &u8, &u8); }, 1093, {}},
        {"sal power management",
         [] {
             selector = 0xA5;
             return sal_poe_system_power_management_query_get(&selector, &u16, &u16, &u16, &u16);
         },
         1094, {{38, 1, 0xA5}}},
        {"sal ext config", [] { return sal_poe_port_ext_config_query_get(261, &u8, &u8, &u8, &u8, &u8); }, 1095,
         {{24, 1, 5}}},
        {"sal config query", [] { return sal_poe_port_config_query_get(262, &u8, &u8, &u8, &u8, &u8, &u8); }, 1096,
         {{24, 1, 6}}},
        {"sal measurements", [] { return sal_poe_port_measurements_query_get(263, &u16, &u16, &u16, &u16); }, 1097,
         {{24, 1, 7}}},
        {"sal port config", [] { return sal_poe_port_config_get(264, &u8, &u16, &u16, &u16, &u16, &u8); }, 1098,
         {{24, 1, 8}}},
        {"sal global config", [] { return sal_poe_global_config_get(&u16, &u16, &u16); }, 1099, {}},
    };
    return cases;
}

TEST_F(PoeRequest, EachRequestCarriesOnlyItsFields)
{
    for (const Sent &c : sent_cases()) {
        SCOPED_TRACE(c.name);
        simhost::reset();
        c.call();
        ASSERT_EQ(simhost::driver_log().size(), 1u);
        EXPECT_EQ(last().code, c.code);
        Bytes want = expected_bytes(c.fields);
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(last().bytes[i], want[i]) << "byte " << i;
    }
}

TEST_F(PoeRequest, EveryRequestReturnsTheDriverRefusal)
{
    for (const Sent &c : sent_cases()) {
        SCOPED_TRACE(c.name);
        simhost::reset();
        simhost::fail_driver(c.code, 77);
        EXPECT_EQ(c.call(), 77u);
        EXPECT_TRUE(simhost::store_log().empty()); // a refusal never reaches the record
    }
}

// ---- What each query answers ----

// Every byte of the answer record holds a value of its own: 0x80 + offset.
uint32_t pattern_driver(uint32_t, drv_req_t &req)
{
    auto *b = reinterpret_cast<uint8_t *>(&req);
    for (size_t i = 0; i < sizeof req; ++i)
        b[i] = static_cast<uint8_t>(0x80 + i);
    return 0;
}

// The value a field of `width` bytes at `offset` reads from pattern_driver's record.
uint32_t pattern_at(size_t offset, size_t width)
{
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(0x80 + offset + i);
    uint8_t v8;
    uint16_t v16;
    uint32_t v32;
    memcpy(&v8, bytes, 1);
    memcpy(&v16, bytes, 2);
    memcpy(&v32, bytes, 4);
    return width == 1 ? v8 : width == 2 ? v16 : v32;
}

struct Answer {
    const char *name;
    uint32_t code;
    // Calls the query with outputs preset to 0xEE bytes and returns them in argument order.
    std::function<uint32_t(std::vector<uint32_t> &)> call;
    std::vector<std::pair<size_t, size_t>> outputs; // offset, width, in argument order
};

template <typename... T>
std::vector<uint32_t> values(const T &...v)
{
    return {static_cast<uint32_t>(v)...};
}

const std::vector<Answer> &answer_cases()
{
    static const std::vector<Answer> cases = {
        {"status", 1092,
         [](std::vector<uint32_t> &out) {
             uint8_t a = 0xEE, b = 0xEE, c = 0xEE, d = 0xEE, e = 0xEE, f = 0xEE;
             uint32_t rc = sal_poe_port_status_query_get(1, &a, &b, &c, &d, &e, &f);
             out = values(a, b, c, d, e, f);
             return rc;
         },
         {{25, 1}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}}},
        {"allocated", 1093,
         [](std::vector<uint32_t> &out) {
             uint16_t a = 0xEEEE, b = 0xEEEE;
             uint8_t c = 0xEE, d = 0xEE;
             uint32_t rc = sal_poe_total_power_allocated_query_get(&a, &b, &c, &d);
             out = values(a, b, c, d);
             return rc;
         },
         {{32, 2}, {34, 2}, {36, 1}, {37, 1}}},
        {"power management", 1094,
         [](std::vector<uint32_t> &out) {
             uint8_t a = 0xEE;
             uint16_t b = 0xEEEE, c = 0xEEEE, d = 0xEEEE, e = 0xEEEE;
             uint32_t rc = sal_poe_system_power_management_query_get(&a, &b, &c, &d, &e);
             out = values(a, b, c, d, e);
             return rc;
         },
         {{38, 1}, {40, 2}, {42, 2}, {44, 2}, {46, 2}}},
        {"ext config", 1095,
         [](std::vector<uint32_t> &out) {
             uint8_t a = 0xEE, b = 0xEE, c = 0xEE, d = 0xEE, e = 0xEE;
             uint32_t rc = sal_poe_port_ext_config_query_get(1, &a, &b, &c, &d, &e);
             out = values(a, b, c, d, e);
             return rc;
         },
         {{53, 1}, {51, 1}, {49, 1}, {48, 1}, {55, 1}}},
        {"config query", 1096,
         [](std::vector<uint32_t> &out) {
             uint8_t a = 0xEE, b = 0xEE, c = 0xEE, d = 0xEE, e = 0xEE, f = 0xEE;
             uint32_t rc = sal_poe_port_config_query_get(1, &a, &b, &c, &d, &e, &f);
             out = values(a, b, c, d, e, f);
             return rc;
         },
         {{54, 1}, {56, 1}, {57, 1}, {51, 1}, {58, 1}, {59, 1}}},
        {"measurements", 1097,
         [](std::vector<uint32_t> &out) {
             uint16_t a = 0xEEEE, b = 0xEEEE, c = 0xEEEE, d = 0xEEEE;
             uint32_t rc = sal_poe_port_measurements_query_get(1, &a, &b, &c, &d);
             out = values(a, b, c, d);
             return rc;
         },
         {{62, 2}, {64, 2}, {66, 2}, {68, 2}}},
        {"port config", 1098,
         [](std::vector<uint32_t> &out) {
             uint8_t a = 0xEE, f = 0xEE;
             uint16_t b = 0xEEEE, c = 0xEEEE, d = 0xEEEE, e = 0xEEEE;
             uint32_t rc = sal_poe_port_config_get(1, &a, &b, &c, &d, &e, &f);
             out = values(a, b, c, d, e, f);
             return rc;
         },
         {{25, 1}, {62, 2}, {64, 2}, {66, 2}, {68, 2}, {28, 1}}},
        {"global config", 1099,
         [](std::vector<uint32_t> &out) {
             uint16_t a = 0xEEEE, b = 0xEEEE, c = 0xEEEE;
             uint32_t rc = sal_poe_global_config_get(&a, &b, &c);
             out = values(a, b, c);
             return rc;
         },
         {{40, 2}, {42, 2}, {32, 2}}},
    };
    return cases;
}

TEST_F(PoeRequest, QueriesStoreTheirAnswerFieldsInArgumentOrder)
{
    simhost::set_driver_stand_in(pattern_driver);
    for (const Answer &c : answer_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out;
        ASSERT_EQ(c.call(out), 0u);
        EXPECT_EQ(last().code, c.code);
        ASSERT_EQ(out.size(), c.outputs.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], pattern_at(c.outputs[i].first, c.outputs[i].second)) << "output " << i;
    }
}

TEST_F(PoeRequest, FailedQueriesLeaveEveryOutputAlone)
{
    simhost::set_driver_stand_in([](uint32_t code, drv_req_t &req) { return pattern_driver(code, req), 88u; });
    for (const Answer &c : answer_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out;
        EXPECT_EQ(c.call(out), 88u);
        for (size_t i = 0; i < out.size(); ++i) {
            uint32_t untouched = c.outputs[i].second == 1 ? 0xEE : 0xEEEE;
            EXPECT_EQ(out[i], untouched) << "output " << i;
        }
    }
}

TEST_F(PoeRequest, ThePowerManagementSelectorIsSentAndAnswered)
{
    simhost::set_driver_stand_in([](uint32_t, drv_req_t &req) {
        req.poeSelector = static_cast<uint8_t>(req.poeSelector + 1);
        return 0u;
    });
    uint8_t sel = 41;
    uint16_t a, b, c, d;
    ASSERT_EQ(ioctl_poe_system_power_management_query_get(&sel, &a, &b, &c, &d), 0u);
    EXPECT_EQ(last().req().poeSelector, 41);
    EXPECT_EQ(sel, 42);
}

// ---- Write-through ----

struct Through {
    const char *name;
    uint32_t (*set)(uint32_t lport, uint32_t value);
    uint32_t code;
    void (*poke)(cfg_poe_record_t &rec, uint32_t lport, uint32_t value); // the entry it keeps
};

const Through kThrough[] = {
    {"priority", sal_poe_port_priority_config_set, 1030,
     [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.priority[p] = v; }},
    {"maxpower", sal_poe_port_maxpower_config_set, 1031,
     [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.powerLimit[p] = static_cast<uint16_t>(v); }},
    {"th type", sal_poe_power_th_type_config_set, 1032,
     [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.classMode[p] = v; }},
    {"pse enable", sal_poe_port_pse_enable_set, 1034,
     [](cfg_poe_record_t &r, uint32_t p, uint32_t v) { r.adminState[p] = v; }},
};

TEST_F(PoeRequest, AcceptedPortSettingsReachTheRecordAtTheCutPort)
{
    for (const Through &t : kThrough) {
        SCOPED_TRACE(t.name);
        simhost::reset();
        cfg_poe_record_t expected = rec();
        uint32_t value = t.code == 1034 ? 0x100 : 0x102; // low bytes 0 and 2: not the factory value
        t.poke(expected, 3, value & 0xFF);
        ASSERT_EQ(t.set(259, value), 0u);
        EXPECT_EQ(last().req().poePort, 3);
        EXPECT_EQ(memcmp(&rec(), &expected, sizeof expected), 0);
    }
}

TEST_F(PoeRequest, RefusedSettingsLeaveTheRecordUntouched)
{
    for (const Through &t : kThrough) {
        SCOPED_TRACE(t.name);
        simhost::reset();
        simhost::fail_driver(t.code, 66);
        cfg_poe_record_t before = rec();
        EXPECT_EQ(t.set(3, 2), 66u);
        EXPECT_EQ(memcmp(&rec(), &before, sizeof before), 0);
        EXPECT_TRUE(simhost::store_log().empty());
    }
    simhost::fail_driver(1035, 66);
    EXPECT_EQ(sal_poe_system_power_source_budget_set(0, 7400, 60), 66u);
    simhost::fail_driver(1036, 66);
    EXPECT_EQ(sal_poe_global_pse_enable_set(0), 66u);
    EXPECT_EQ(rec().powerBudget, 4100);
    EXPECT_EQ(rec().adminState[0], 1u);
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(PoeRequest, AcceptedPortWithoutPoeReportsTheRecordRefusal)
{
    // The driver takes port 50; the record has no PoE entry for it.
    for (const Through &t : kThrough) {
        SCOPED_TRACE(t.name);
        simhost::reset();
        cfg_poe_record_t before = rec();
        EXPECT_EQ(t.set(50, 1), 30u);
        EXPECT_EQ(last().req().poePort, 50);
        EXPECT_EQ(last().result, 0u);
        EXPECT_EQ(memcmp(&rec(), &before, sizeof before), 0);
    }
    // A store failure after the driver accepted: the driver has the value, the record not.
    simhost::reset();
    simhost::fail_store_open(CFG_ID_POE, 61);
    EXPECT_EQ(sal_poe_port_priority_config_set(4, 3), 61u);
    EXPECT_EQ(last().result, 0u);
    EXPECT_EQ(rec().priority[4], 0u);
}

TEST_F(PoeRequest, BudgetAndGlobalStateWriteThrough)
{
    ASSERT_EQ(sal_poe_system_power_source_budget_set(1, 70000, 60), 0u);
    EXPECT_EQ(last().req().poeBudget, 4464);
    EXPECT_EQ(rec().powerBudget, 4464);
    simhost::set_port_count(10);
    ASSERT_EQ(sal_poe_global_pse_enable_set(0x100), 0u);
    for (uint32_t p = 0; p < 48; ++p)
        ASSERT_EQ(rec().adminState[p], 0u) << p;
}

TEST_F(PoeRequest, SettingsTheRecordDoesNotKeepStayOutOfIt)
{
    EXPECT_EQ(sal_poe_port_classification_type_config_set(3, 0), 0u);
    EXPECT_EQ(sal_poe_system_class1_tolerance_set(5), 0u);
    EXPECT_EQ(sal_poe_port_reset_set(3, 1), 0u);
    EXPECT_EQ(simhost::driver_log().size(), 3u);
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(PoeRequest, ConfigInitCutsItsValuesAndSendsNothing)
{
    simhost::set_port_count(20);
    ASSERT_EQ(sal_poe_config_init(70000, 0x102, 0x150, 0x103, 0x100), 0u);
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_EQ(rec().powerBudget, 4464);
    for (uint32_t p = 0; p < 12; ++p) {
        EXPECT_EQ(rec().classMode[p], 2u);
        EXPECT_EQ(rec().powerLimit[p], 0x50);
        EXPECT_EQ(rec().priority[p], 3u);
        EXPECT_EQ(rec().adminState[p], 0u);
    }
    EXPECT_EQ(rec().classMode[12], 1u);
}

} // namespace

// PoE driver requests and system functions: request bytes, value widths, answers, write-through.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cases.h"
#include "custom/sal.h"
#include "fixture.h"
#include "poe_fields.h"

namespace {

using Bytes = std::array<uint8_t, sizeof(drv_req_t)>;

// A field of the request record: offset and width in bytes.
struct At {
    // Counted from the start of drv_req_t. put_native does no bounds check, so offset plus width
    // must stay within the record.
    size_t offset;
    // 1 or 2; put_native and pattern_at treat every other width as 4 bytes.
    size_t width;
    // The value after the cut, as the driver must see it: a port of 259 is listed here as 3.
    uint32_t value;
};

// Stores `value` at `width` bytes in the record's native byte order.
void put_native(uint8_t *at, size_t width, uint32_t value)
{
    // The value is narrowed into an object of the right size before the copy. Copying the first
    // bytes of `value` itself would pick its high bytes on a big-endian machine.
    const uint8_t v8 = static_cast<uint8_t>(value);
    const uint16_t v16 = static_cast<uint16_t>(value);
    const void *src = width == 1 ? static_cast<const void *>(&v8)
                      : width == 2 ? static_cast<const void *>(&v16)
                                   : static_cast<const void *>(&value);
    // A copy rather than a typed store, because an offset in a byte array need not be aligned for
    // a 16 or 32 bit object.
    memcpy(at, src, width);
}

// Builds the whole request record from zeros, so a byte that no field names is expected to be
// zero. For the budget request, {40, 2, 4464} puts 0x1170 at bytes 40 and 41 in native order.
Bytes expected_bytes(const std::vector<At> &fields)
{
    Bytes b{};
    for (const At &f : fields)
        put_native(b.data() + f.offset, f.width, f.value);
    return b;
}

// Gives the tests the two ends of a setting: the driver request that went out and the stored PoE
// record.
class PoeRequest : public HostTest {
protected:
    // A reference to the live record, so a test can read or change it without the accessors. This
    // access leaves no trace in the store log, which tests still expect to be empty after using
    // it.
    static cfg_poe_record_t &rec() { return simhost::record<cfg_poe_record_t>(CFG_ID_POE); }
    // Valid only once a request has been sent; there is no check for an empty log.
    static const simhost::DriverRequest &last() { return simhost::driver_log().back(); }
};

// ---- What each request sends ----

// The calls of one request: the driver call and the system function, which sends the same
// request, ports cut alike; some requests have a system function only.
struct Calls {
    std::function<uint32_t()> ioctl; // empty: none
    std::function<uint32_t()> sal;
};

// Both functions with the same arguments; they must have the same parameters.
template <typename Fn, typename... A>
Calls both(Fn *ioctl, Fn *sal, A... args)
{
    // The arguments are captured by value, but a captured pointer still points at the caller's
    // variable. The calls run long after the table is built, so outputs passed here must have
    // static lifetime, as u8, u16 and selector do.
    return {[=] { return ioctl(args...); }, [=] { return sal(args...); }};
}

// For requests without a driver call of their own. The nullptr makes an empty std::function, which
// sent_cases tests for and leaves out.
template <typename Fn, typename... A>
Calls sal_only(Fn *sal, A... args)
{
    return {nullptr, [=] { return sal(args...); }};
}

// One row describes a request for both of its callers: the same code and bytes are expected from
// the driver call and from the system function.
struct Request {
    const char *name;
    uint32_t code;
    Calls calls;
    std::vector<At> fields; // everything else must be zero
};

// Throwaway targets for query outputs. One variable may take several outputs of the same call,
// because these cases look at the request and the result code, not at the answers.
uint8_t u8;
uint16_t u16;
uint8_t selector; // the power management query's selector, 0x5A at the start of every case

// Ports above 255 and values above 8 or 16 bits show where the request cuts them.
const std::vector<Request> &requests()
{
    // Static, because each Sent keeps a pointer to its row. The expected fields show the cuts:
    // port 259 is 256 + 3 and goes out as 3, budget 70000 is 65536 + 4464 and goes out as 4464,
    // and 0x1003C loses its upper half and leaves 60.
    static const std::vector<Request> table = {
        {"priority", 1030, both(ioctl_poe_port_priority_config_set, sal_poe_port_priority_config_set, 259, 0x102),
         {{24, 1, 3}, {48, 1, 2}}},
        {"maxpower", 1031, both(ioctl_poe_port_maxpower_config_set, sal_poe_port_maxpower_config_set, 263, 0x19B),
         {{24, 1, 7}, {49, 1, 0x9B}}},
        {"th type", 1032, both(ioctl_poe_power_th_type_config_set, sal_poe_power_th_type_config_set, 303, 0x202),
         {{24, 1, 47}, {50, 1, 2}}},
        {"classification", 1033,
         both(ioctl_poe_port_classification_type_config_set, sal_poe_port_classification_type_config_set, 264, 0x101),
         {{24, 1, 8}, {51, 1, 1}}},
        {"pse enable", 1034, both(ioctl_poe_port_pse_enable_set, sal_poe_port_pse_enable_set, 265, 0x101),
         {{24, 1, 9}, {52, 1, 1}}},
        {"budget", 1035,
         both(ioctl_poe_system_power_source_budget_set, sal_poe_system_power_source_budget_set, 0x102, 70000, 0x1003C),
         {{36, 1, 2}, {40, 2, 4464}, {42, 2, 60}}},
        {"global enable", 1036, both(ioctl_poe_global_pse_enable_set, sal_poe_global_pse_enable_set, 0x101),
         {{60, 1, 1}}},
        {"class1 tolerance", 1037, sal_only(sal_poe_system_class1_tolerance_set, 0x1FE), {{70, 1, 0xFE}}},
        {"port reset", 1038, sal_only(sal_poe_port_reset_set, 300, 0x1AB), {{24, 1, 44}, {38, 1, 0xAB}}},
        {"status", 1092,
         both(ioctl_poe_port_status_query_get, sal_poe_port_status_query_get, 259, &u8, &u8, &u8, &u8, &u8, &u8),
         {{24, 1, 3}}},
        {"allocated", 1093,
         both(ioctl_poe_total_power_allocated_query_get, sal_poe_total_power_allocated_query_get, &u16, &u16, &u8, &u8),
         {}},
        {"power management", 1094,
         both(ioctl_poe_system_power_management_query_get, sal_poe_system_power_management_query_get, &selector, &u16,
              &u16, &u16, &u16),
         {{38, 1, 0x5A}}},
        {"ext config", 1095,
         both(ioctl_poe_port_ext_config_query_get, sal_poe_port_ext_config_query_get, 261, &u8, &u8, &u8, &u8, &u8),
         {{24, 1, 5}}},
        {"config query", 1096,
         both(ioctl_poe_port_config_query_get, sal_poe_port_config_query_get, 262, &u8, &u8, &u8, &u8, &u8, &u8),
         {{24, 1, 6}}},
        {"measurements", 1097,
         both(ioctl_poe_port_measurements_query_get, sal_poe_port_measurements_query_get, 263, &u16, &u16, &u16, &u16),
         {{24, 1, 7}}},
        {"port config", 1098,
         both(ioctl_poe_port_config_get, sal_poe_port_config_get, 264, &u8, &u16, &u16, &u16, &u16, &u8),
         {{24, 1, 8}}},
        {"global config", 1099, both(ioctl_poe_global_config_get, sal_poe_global_config_get, &u16, &u16, &u16), {}},
    };
    return table;
}

// One case per function of each request: "priority ioctl", "priority sal" ...
struct Sent {
    std::string name;
    // Points into the static table of requests(), so it stays valid for the whole run.
    const Request *request;
    std::function<uint32_t()> call;
};

// Flattens the table so that a failure names the function at fault. The 17 requests give 32 cases,
// since two of them have no driver call.
std::vector<Sent> sent_cases()
{
    std::vector<Sent> cases;
    for (const Request &r : requests()) {
        // Calling an empty std::function would throw, so no case is made for it.
        if (r.calls.ioctl)
            cases.push_back({std::string(r.name) + " ioctl", &r, r.calls.ioctl});
        cases.push_back({std::string(r.name) + " sal", &r, r.calls.sal});
    }
    return cases;
}

class PoeRequestSent : public PoeRequest, public ::testing::WithParamInterface<Sent> {
protected:
    void SetUp() override
    {
        PoeRequest::SetUp();
        // The power management query writes its answer back into selector. Without this reset a
        // later case could send that answer instead of 0x5A and fail on byte 38.
        selector = 0x5A;
    }
};

// Compares the full record, not just the listed fields, so a value written to a wrong offset or a
// byte left uninitialised fails too.
TEST_P(PoeRequestSent, EachRequestCarriesOnlyItsFields)
{
    const Sent &c = GetParam();
    // The result is not checked here; only the request that was sent matters.
    c.call();
    // Fatal, because last() needs an entry. It also catches a function that sends its request
    // twice.
    ASSERT_EQ(simhost::driver_log().size(), 1u);
    EXPECT_EQ(last().code, c.request->code);
    Bytes want = expected_bytes(c.request->fields);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(last().bytes[i], want[i]) << "byte " << i;
}

// The code 77 has to come back unchanged, from the driver call as well as from the system
// function.
TEST_P(PoeRequestSent, EveryRequestReturnsTheDriverRefusal)
{
    const Sent &c = GetParam();
    simhost::fail_driver(c.request->code, 77);
    EXPECT_EQ(c.call(), 77u);
    EXPECT_TRUE(simhost::store_log().empty()); // a refusal never reaches the record
}

// ValuesIn copies the vector, so the temporary may end here; the row pointers inside the copies
// still refer to the static table.
INSTANTIATE_TEST_SUITE_P(, PoeRequestSent, ::testing::ValuesIn(sent_cases()), RowName());

// ---- What each query answers ----

// Every byte of the answer record holds a value of its own: 0x80 + offset.
uint32_t pattern_driver(uint32_t, drv_req_t &req)
{
    auto *b = reinterpret_cast<uint8_t *>(&req);
    // The values are distinct as long as the record has at most 256 bytes. The preset 0xEE would
    // appear only at offset 110, while the outputs listed in answer_cases end at byte 69, so an
    // output that was never stored cannot match by chance.
    for (size_t i = 0; i < sizeof req; ++i)
        b[i] = static_cast<uint8_t>(0x80 + i);
    return 0;
}

// The value a field of `width` bytes at `offset` reads from pattern_driver's record.
uint32_t pattern_at(size_t offset, size_t width)
{
    // Rebuilds just the bytes the field covers, with the rest zero. A width above 4 would overrun
    // this array.
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(0x80 + offset + i);
    uint8_t v8;
    uint16_t v16;
    uint32_t v32;
    // Copying keeps the native byte order, as a read of the real field would. Offset 62 with width
    // 2 gives the bytes BE BF, which is 0xBFBE on a little-endian machine.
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
    // Entry i belongs to output i of the call. The offsets need not rise: the global configuration
    // answers from 40, 42 and then 32.
    std::vector<std::pair<size_t, size_t>> outputs; // offset, width, in argument order
};

// Widens 8 and 16 bit outputs to one type so that the tests can compare them in a loop.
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
             // Collected whatever the result code was, so that the failure test can see whether an
             // output changed.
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
             // This preset is also sent as the selector. pattern_driver overwrites the whole
             // record, so a successful call returns 0xA6 from offset 38, and a failed one must
             // leave 0xEE.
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
             // The answers come from scattered bytes, and 51, 49 and 48 are the same offsets that
             // the classification, maxpower and priority requests write.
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
             // The two single bytes are the first and last arguments, at the offsets the status
             // query uses for its first and fourth outputs. The four 16 bit values between them
             // share the offsets of the measurements query.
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
             // The first two outputs use the offsets where the budget request puts its 16 bit
             // values; the third shares offset 32 with the first output of the allocated query.
             uint32_t rc = sal_poe_global_config_get(&a, &b, &c);
             out = values(a, b, c);
             return rc;
         },
         {{40, 2}, {42, 2}, {32, 2}}},
    };
    return cases;
}

class PoeRequestAnswer : public PoeRequest, public ::testing::WithParamInterface<Answer> {};

TEST_P(PoeRequestAnswer, QueriesStoreTheirAnswerFieldsInArgumentOrder)
{
    const Answer &c = GetParam();
    simhost::set_driver_stand_in(pattern_driver);
    std::vector<uint32_t> out;
    ASSERT_EQ(c.call(out), 0u);
    EXPECT_EQ(last().code, c.code);
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(out.size(), c.outputs.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], pattern_at(c.outputs[i].first, c.outputs[i].second)) << "output " << i;
}

TEST_P(PoeRequestAnswer, FailedQueriesLeaveEveryOutputAlone)
{
    const Answer &c = GetParam();
    // The comma operator fills the record first and then returns 88. With a full answer present, a
    // query that copies its outputs before checking the result is caught.
    simhost::set_driver_stand_in([](uint32_t code, drv_req_t &req) { return pattern_driver(code, req), 88u; });
    std::vector<uint32_t> out;
    EXPECT_EQ(c.call(out), 88u);
    for (size_t i = 0; i < out.size(); ++i) {
        // The expected value is the preset for that width: a 16 bit output was filled with two
        // 0xEE bytes.
        uint32_t untouched = c.outputs[i].second == 1 ? 0xEE : 0xEEEE;
        EXPECT_EQ(out[i], untouched) << "output " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(, PoeRequestAnswer, ::testing::ValuesIn(answer_cases()), RowName());

TEST_F(PoeRequest, ThePowerManagementSelectorIsSentAndAnswered)
{
    simhost::set_driver_stand_in([](uint32_t, drv_req_t &req) {
        // Answering with the sent value plus one shows both directions in one call: 41 must arrive
        // for 42 to come back.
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

class PoeRequestField : public PoeRequest, public ::testing::WithParamInterface<PoeField> {};

TEST_P(PoeRequestField, AcceptedPortSettingsReachTheRecordAtTheCutPort)
{
    const PoeField &f = GetParam();
    // A copy of the whole record, changed in one entry only, so the comparison at the end also
    // shows that no other port or field was touched.
    cfg_poe_record_t expected = rec();
    uint32_t value = f.code == 1034 ? 0x100 : 0x102; // low bytes 0 and 2: not the factory value
    f.poke(expected, 3, value & 0xFF);
    // Port 259 must be cut to 3 for the request and for the record alike. An uncut port would miss
    // the entry that poke changed.
    ASSERT_EQ(f.sal_set(259, value), 0u);
    EXPECT_EQ(last().req().poePort, 3);
    EXPECT_EQ(memcmp(&rec(), &expected, sizeof expected), 0);
}

TEST_P(PoeRequestField, RefusedSettingsLeaveTheRecordUntouched)
{
    const PoeField &f = GetParam();
    simhost::fail_driver(f.code, 66);
    cfg_poe_record_t before = rec();
    // The value 2 differs from the factory setting, so a write made despite the refusal would show
    // in the comparison.
    EXPECT_EQ(f.sal_set(3, 2), 66u);
    EXPECT_EQ(memcmp(&rec(), &before, sizeof before), 0);
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_P(PoeRequestField, AcceptedPortWithoutPoeReportsTheRecordRefusal)
{
    // The driver takes port 50; the record has no PoE entry for it.
    const PoeField &f = GetParam();
    cfg_poe_record_t before = rec();
    // The 30 comes from the record side, because the driver result checked below is 0. The request
    // is not taken back: it stays sent although nothing was stored.
    EXPECT_EQ(f.sal_set(50, 1), 30u);
    EXPECT_EQ(last().req().poePort, 50);
    EXPECT_EQ(last().result, 0u);
    EXPECT_EQ(memcmp(&rec(), &before, sizeof before), 0);
}

INSTANTIATE_TEST_SUITE_P(, PoeRequestField, ::testing::ValuesIn(kPoeFields), RowName());

TEST_F(PoeRequest, RefusedWholeSwitchSettingsLeaveTheRecordUntouched)
{
    simhost::fail_driver(1035, 66);
    EXPECT_EQ(sal_poe_system_power_source_budget_set(0, 7400, 60), 66u);
    simhost::fail_driver(1036, 66);
    EXPECT_EQ(sal_poe_global_pse_enable_set(0), 66u);
    // The budget is still the factory value of 4100, and the admin state below is still 1,
    // although the refused calls asked for 7400 and 0.
    EXPECT_EQ(rec().powerBudget, 4100);
    EXPECT_EQ(rec().adminState[0], 1u);
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(PoeRequest, StoreFailureAfterTheDriverAcceptedIsReported)
{
    // The driver has the value, the record not.
    simhost::fail_store_open(CFG_ID_POE, 61);
    EXPECT_EQ(sal_poe_port_priority_config_set(4, 3), 61u);
    EXPECT_EQ(last().result, 0u);
    EXPECT_EQ(rec().priority[4], 0u);
}

TEST_F(PoeRequest, BudgetAndGlobalStateWriteThrough)
{
    // The request and the record must hold the same cut value, 70000 - 65536 = 4464.
    ASSERT_EQ(sal_poe_system_power_source_budget_set(1, 70000, 60), 0u);
    EXPECT_EQ(last().req().poeBudget, 4464);
    EXPECT_EQ(rec().powerBudget, 4464);
    // Fewer ports than the record has entries: the global state must still be written to all 48 of
    // them.
    simhost::set_port_count(10);
    // Cut to 8 bits this is 0, so every entry is disabled; the uncut value would be nonzero.
    ASSERT_EQ(sal_poe_global_pse_enable_set(0x100), 0u);
    for (uint32_t p = 0; p < 48; ++p)
        ASSERT_EQ(rec().adminState[p], 0u) << p;
}

TEST_F(PoeRequest, SettingsTheRecordDoesNotKeepStayOutOfIt)
{
    EXPECT_EQ(sal_poe_port_classification_type_config_set(3, 0), 0u);
    EXPECT_EQ(sal_poe_system_class1_tolerance_set(5), 0u);
    EXPECT_EQ(sal_poe_port_reset_set(3, 1), 0u);
    // One driver request for each call, while the store was not even opened.
    EXPECT_EQ(simhost::driver_log().size(), 3u);
    EXPECT_TRUE(simhost::store_log().empty());
}

TEST_F(PoeRequest, ConfigInitCutsItsValuesAndSendsNothing)
{
    // With 20 ports the defaults go to the first 12 entries only, since the last eight ports are
    // left out.
    simhost::set_port_count(20);
    // The arguments are cut to 4464, 2, 0x50, 3 and 0, in that order.
    ASSERT_EQ(sal_poe_config_init(70000, 0x102, 0x150, 0x103, 0x100), 0u);
    EXPECT_TRUE(simhost::driver_log().empty());
    EXPECT_EQ(rec().powerBudget, 4464);
    for (uint32_t p = 0; p < 12; ++p) {
        EXPECT_EQ(rec().classMode[p], 2u);
        EXPECT_EQ(rec().powerLimit[p], 0x50);
        EXPECT_EQ(rec().priority[p], 3u);
        EXPECT_EQ(rec().adminState[p], 0u);
    }
    // Entry 12 is the first one beyond the range and keeps its factory class mode.
    EXPECT_EQ(rec().classMode[12], 1u);
}

} // namespace

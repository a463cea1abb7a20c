// The simulated host's own recording and fault injection, which every other suite relies on.
#include "cases.h"
#include "fixture.h"

namespace {

using SimHost = HostTest;

TEST_F(SimHost, PagedOutputStopsFromTheChosenCallOn)
{
    simhost::more_stop_at(3);
    EXPECT_EQ(xmore_out("a%d", 1), 0);
    EXPECT_EQ(xmore_out("b"), 0);
    EXPECT_EQ(xmore_out("c"), -1);
    EXPECT_EQ(xmore_out("d"), -1);
    EXPECT_EQ(simhost::more_text(), "a1b");
    EXPECT_EQ(simhost::more_calls(), 4u);
}

TEST_F(SimHost, PagedOutputKeepsLongTexts)
{
    std::string big(2000, 'x');
    EXPECT_EQ(xmore_out("%s|", big.c_str()), 0);
    EXPECT_EQ(simhost::more_text(), big + "|");
}

TEST_F(SimHost, StoreFaultsAndBalance)
{
    void *rec = nullptr;
    simhost::fail_store_open(CFG_ID_POE, 9);
    EXPECT_EQ(cfg_open(CFG_ID_POE, &rec), 9u);
    EXPECT_EQ(rec, nullptr);
    EXPECT_TRUE(simhost::store_balanced());
    simhost::fail_store_open(CFG_ID_POE, 0);
    ASSERT_EQ(cfg_open(CFG_ID_POE, &rec), 0u);
    EXPECT_EQ(rec, simhost::store_record(CFG_ID_POE));
    EXPECT_FALSE(simhost::store_balanced());
    EXPECT_EQ(cfg_close(CFG_ID_POE), 0u);
    EXPECT_TRUE(simhost::store_balanced());
    EXPECT_EQ(cfg_close(CFG_ID_POE), 0u);
    EXPECT_FALSE(simhost::store_balanced()); // closed without an open
    EXPECT_NE(cfg_open(99, &rec), 0u);       // no such record
}

// Each record of the store has the host's size, whatever the library's headers say: the
// library may write up to its last byte, and a write past it stops the host at the close
// (under AddressSanitizer at the write itself).
struct HostRecord {
    const char *name;
    uint32_t id;
    size_t bytes;
};

const HostRecord kHostRecords[] = {
    {"example feature", CFG_ID_CUSTOM, 4 + 4 * 96}, // a flag, then one word for each of 96 ports at most
    {"PoE", CFG_ID_POE, 900},
    {"banner", CFG_ID_MOTD, 256},
};

class StoreRecord : public ::testing::TestWithParam<HostRecord> {
protected:
    void SetUp() override { simhost::reset(); }

    // Opens the record, sets one byte at `offset` and closes it again.
    static uint32_t write_at(size_t offset)
    {
        void *rec = nullptr;
        uint32_t rc = cfg_open(GetParam().id, &rec);
        if (rc != 0)
            return rc;
        static_cast<volatile uint8_t *>(rec)[offset] = 0x5A;
        return cfg_close(GetParam().id);
    }
};

TEST_P(StoreRecord, HasTheHostsSizeAndAWritePastItStopsTheHost)
{
    const HostRecord &r = GetParam();
    EXPECT_EQ(simhost::store_record_size(r.id), r.bytes);
    EXPECT_EQ(write_at(r.bytes - 1), 0u);
    EXPECT_TRUE(simhost::store_balanced());
    EXPECT_DEATH(write_at(r.bytes), "past the end of configuration record " + std::to_string(r.id) + "|use-after-poison");
}

INSTANTIATE_TEST_SUITE_P(, StoreRecord, ::testing::ValuesIn(kHostRecords), RowName());

TEST_F(SimHost, FactoryPoeRecordHoldsTheDefaults)
{
    const auto &poe = simhost::record<cfg_poe_record_t>(CFG_ID_POE);
    EXPECT_EQ(poe.powerBudget, 4100);
    for (uint32_t p = 0; p < 48; ++p) {
        EXPECT_EQ(poe.classMode[p], 1u);
        EXPECT_EQ(poe.adminState[p], 1u);
        EXPECT_EQ(poe.priority[p], 0u);
        EXPECT_EQ(poe.powerLimit[p], 155);
    }
    EXPECT_EQ(poe.classMode[48], 0u);
}

TEST_F(SimHost, DriverLogsEveryRequestAndInjectsFaults)
{
    drv_req_t req{};
    req.port = 3;
    EXPECT_EQ(glue_util_ioctl(4242, &req), simhost::E_NOT_SUPPORTED);
    simhost::fail_driver(4242, 17);
    EXPECT_EQ(glue_util_ioctl(4242, &req), 17u);
    simhost::fail_driver(4242, 0);
    simhost::set_driver_fault([](uint32_t, const drv_req_t &r) { return r.port == 3 ? 18u : 0u; });
    EXPECT_EQ(glue_util_ioctl(4242, &req), 18u);
    ASSERT_EQ(simhost::driver_log().size(), 3u);
    EXPECT_EQ(simhost::driver_log()[2].code, 4242u);
    EXPECT_EQ(simhost::driver_log()[2].req().port, 3u);
    EXPECT_EQ(simhost::driver_log()[2].result, 18u);
}

// A long session bounds each record to its latest entries; a reset keeps the bound.
TEST_F(SimHost, BoundedRecordsKeepTheLatestEntries)
{
    simhost::set_record_bound(8);
    simhost::reset();
    drv_req_t req{};
    void *rec = nullptr;
    for (uint32_t n = 0; n < 100; ++n) {
        req.value = n;
        glue_util_ioctl(4242, &req);
        cfg_open(CFG_ID_POE, &rec);
        cfg_close(CFG_ID_POE);
        xmore_out("%s", std::string(60, 'x').c_str());
    }
    simhost::set_record_bound(0);
    const auto &log = simhost::driver_log();
    ASSERT_GE(log.size(), 8u);
    EXPECT_LE(log.size(), 16u);
    EXPECT_EQ(log.back().req().value, 99u);
    EXPECT_EQ(simhost::driver_requests_dropped() + log.size(), 100u);
    EXPECT_LE(simhost::store_log().size(), 16u);
    EXPECT_LE(simhost::more_text().size(), 2 * 64 * 8u);
    EXPECT_TRUE(simhost::store_balanced());
    simhost::clear_driver_log();
    EXPECT_EQ(simhost::driver_requests_dropped(), 0u);
}

TEST_F(SimHost, PortNamesFitEightBytes)
{
    char name[8];
    EXPECT_EQ(sys_logic_port_num_ret(), 56u);
    ASSERT_EQ(sys_port_lPort2uStr(0, 0, name), 0u);
    EXPECT_STREQ(name, "ge1");
    ASSERT_EQ(sys_port_lPort2uStr(48, 0, name), 0u);
    EXPECT_STREQ(name, "xe1");
    simhost::set_port_count(256); // the host has 96 logical ports at most
    EXPECT_EQ(sys_logic_port_num_ret(), 96u);
    ASSERT_EQ(sys_port_lPort2uStr(87, 0, name), 0u);
    EXPECT_STREQ(name, "ge88");
    EXPECT_NE(sys_port_lPort2uStr(96, 0, name), 0u);
}

} // namespace

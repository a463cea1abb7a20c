// The library's records against the host's: a record that the library widens or narrows
// no longer matches the one the host keeps.
#include <gtest/gtest.h>

#include "custom/cfg.h"
#include "simhost.h"

namespace {

// The library copies records 33 and 34 whole.
TEST(LibraryRecords, PoeAndBannerRecordsAreTheHostsSize)
{
    EXPECT_EQ(sizeof(cfg_poe_record_t), simhost::store_record_size(CFG_ID_POE));
    EXPECT_EQ(sizeof(cfg_motd_record_t), simhost::store_record_size(CFG_ID_MOTD));
}

// Record 25 is a flag and one word per logical port; the library's type has room for more
// ports than the host has and the accessors stop at the host's port count.
TEST(LibraryRecords, ExampleRecordHoldsTheHostsPorts)
{
    simhost::set_port_count(simhost::host::kMaxLogicalPorts);
    EXPECT_EQ(offsetof(cfg_custom_record_t, portEnableExample) + sizeof(uint32_t) * sys_logic_port_num_ret(),
              simhost::store_record_size(CFG_ID_CUSTOM));
    EXPECT_LE(simhost::store_record_size(CFG_ID_CUSTOM), sizeof(cfg_custom_record_t));
    simhost::reset();
}

} // namespace

// A driver query names what it asks about in a field of its own: the address reaches the
// driver whole at that field's width, in native byte order, with every other byte zero.
// The query helper is internal: the suite compiles it in.
#include <cstring>

#include "cases.h"
#include "fixture.h"
#include "sal/request.h"

namespace {

using custom::sal::Field;
using custom::sal::Query;

struct Address {
    const char *name;
    Field field;
    void (*expect)(drv_req_t &); // the record the driver is to receive
};

const Address kAddresses[] = {
    {"word", DRV_FIELD(port), [](drv_req_t &r) { r.port = 0x12345678; }},
    {"half word", DRV_FIELD(poeBudget), [](drv_req_t &r) { r.poeBudget = 0x5678; }},
    {"byte", DRV_FIELD(poePort), [](drv_req_t &r) { r.poePort = 0x78; }},
    {"none", custom::sal::NO_FIELD, [](drv_req_t &) {}},
};

class QueryAddress : public HostTest, public ::testing::WithParamInterface<Address> {};

TEST_P(QueryAddress, ReachesTheDriverAtItsFieldsWidth)
{
    simhost::set_driver_stand_in([](uint32_t, drv_req_t &r) {
        r.value = 7;
        return 0u;
    });
    const Query q = {4242, GetParam().field, 1, {DRV_FIELD(value)}};
    uint32_t answer = 0;
    EXPECT_EQ(custom::sal::query(q, 0x12345678, &answer, nullptr), 0u);
    EXPECT_EQ(answer, 7u);

    drv_req_t expected;
    memset(&expected, 0, sizeof expected);
    GetParam().expect(expected);
    ASSERT_EQ(simhost::driver_log().size(), 1u);
    EXPECT_EQ(simhost::driver_log()[0].code, 4242u);
    EXPECT_EQ(memcmp(simhost::driver_log()[0].bytes.data(), &expected, sizeof expected), 0);
}

INSTANTIATE_TEST_SUITE_P(, QueryAddress, ::testing::ValuesIn(kAddresses), RowName());

} // namespace

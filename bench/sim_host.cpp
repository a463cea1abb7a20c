// The PoE benchmarks against the simulated host and its PoE controller. Host calls are
// those the simulated host records: store accesses, driver requests and paged texts.
#include "custom/sal.h"
#include "poe_bench.h"
#include "poe_controller.h"
#include "simhost.h"

namespace {

uint64_t drained = 0;

uint64_t recorded()
{
    return simhost::store_log().size() + simhost::driver_log().size() + simhost::more_calls();
}

void drain()
{
    drained += recorded();
    simhost::clear_store_log();
    simhost::clear_driver_log();
    simhost::clear_more();
}

void prepare_show()
{
    simhost::reset();
    simhost::poe::set_source_budget(0, 7400, 60);
    for (uint32_t p = 0; p < 48; ++p) {
        auto cls = static_cast<uint8_t>(p % 5);
        simhost::poe::attach(p, cls, simhost::poe::class_power(cls) * 0.08); // 80 % of the class power
    }
    drained = 0;
}

void prepare_config()
{
    simhost::reset();
    sal_poe_config_init(7400, 2, 150, 3, 0);
    sal_motd_set("Authorised access only");
    drained = 0;
}

} // namespace

const BenchHost bench_host = {"simulated host", prepare_show, prepare_config,
                              [] { return drained + recorded(); }, drain};

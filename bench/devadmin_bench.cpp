// Device administration on the simulated host: the factory-default loop of the example
// feature, its port show, the partition report and the MAC command. Besides the time per
// call, the counters give what each call sends across the host boundary.
//
//   build/default/bench/devadmin_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "custom/cmd.h"
#include "custom/fds.h"
#include "simhost.h"

namespace {

void clear_logs()
{
    simhost::clear_driver_log();
    simhost::clear_store_log();
    simhost::clear_more();
}

// What one call sent: driver requests, store opens and paged output calls.
void count_boundary(benchmark::State &state)
{
    size_t opens = 0;
    for (const simhost::StoreEvent &e : simhost::store_log())
        opens += e.kind == simhost::StoreEvent::Open;
    state.counters["requests"] = static_cast<double>(simhost::driver_log().size());
    state.counters["store_opens"] = static_cast<double>(opens);
    state.counters["pager_calls"] = static_cast<double>(simhost::more_calls());
}

uint32_t run(cmd_handler_fn handler, std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const char *words[] = {"bench"};
    cmd_ctx_t ctx{1, words};
    return handler(&ctx, nullptr, static_cast<uint32_t>(args.size()), argv.data());
}

void BM_FactoryDefaults56Ports(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        clear_logs();
        benchmark::DoNotOptimize(fds_custom_default_init());
    }
    count_boundary(state);
}
BENCHMARK(BM_FactoryDefaults56Ports);

void BM_PortShow56Ports(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        clear_logs();
        benchmark::DoNotOptimize(run(cmd_custom_portEnableExample_show, {"ge1-48,xe1-8"}));
    }
    count_boundary(state);
}
BENCHMARK(BM_PortShow56Ports);

void BM_PartitionReport(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        clear_logs();
        benchmark::DoNotOptimize(run(cmd_custom_image_show, {}));
    }
    count_boundary(state);
}
BENCHMARK(BM_PartitionReport);

void BM_MacCommand(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        clear_logs();
        benchmark::DoNotOptimize(run(cmd_custom_hidden_mac_set, {"00:1a:2b:3c:4d:5e"}));
    }
    count_boundary(state);
}
BENCHMARK(BM_MacCommand);

} // namespace

BENCHMARK_MAIN();

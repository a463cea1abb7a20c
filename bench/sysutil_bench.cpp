// System utilities: version texts, device identity, multicast defaults and the lock files.
// Lock benchmarks need the sandbox (they touch /tmp and run killall); the rest run anywhere.
//
//   sandbox-run build/default/bench/sysutil_bench
#include <benchmark/benchmark.h>

#include <string>

#include "custom/sal.h"
#include "files.h"
#include "sandbox.h"
#include "simhost.h"

namespace {

void BM_VersionCmp(benchmark::State &state)
{
    int32_t order = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sal_sys_version_cmp("V2.1.7-c1.3.0", "V2.1.7-c1.3.1", 0, &order));
}
BENCHMARK(BM_VersionCmp);

// Longest accepted texts: 240 characters skipped before each version.
void BM_VersionCmpLongest(benchmark::State &state)
{
    std::string a = std::string(243, 'x') + "2.1.7-c1.3.0";
    std::string b = std::string(243, 'x') + "2.1.7-c1.3.1";
    int32_t order = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sal_sys_version_cmp(a.c_str(), b.c_str(), 0, &order));
}
BENCHMARK(BM_VersionCmpLongest);

void BM_EngineId(benchmark::State &state)
{
    simhost::reset();
    char id[23];
    for (auto _ : state)
        benchmark::DoNotOptimize(sal_snmp_kvdefaultEngineId_get(id));
}
BENCHMARK(BM_EngineId);

void BM_MacCheck(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state)
        benchmark::DoNotOptimize(sal_sys_mac_check("00:11:22:AA:BB:D0"));
}
BENCHMARK(BM_MacCheck);

void BM_StpTrap(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        simhost::reset(); // the host's trap log would grow without bound
        state.ResumeTiming();
        benchmark::DoNotOptimize(sal_custom_snmp_stpTopChg_trap(3, 3));
    }
}
BENCHMARK(BM_StpTrap);

void BM_IgmpDefaults(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        simhost::reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(sal_custom_igmp_set_to_default(1));
    }
}
BENCHMARK(BM_IgmpDefaults);

// Take and give of the AP-manager lock (file services, pid file read, no shell).
void BM_ApManagerTakeGive(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        sal_sys_apManagerLock_take();
        sal_sys_apManagerLock_give();
        simhost::clear_file_log();
    }
}

// Migration take runs "killall -q -SIGUSR1 polld" through the shell, here with polld running.
void BM_MigrationTake(benchmark::State &state)
{
    simhost::reset();
    sandbox::start_daemon("polld");
    for (auto _ : state) {
        sal_sys_migrationLock_take();
        simhost::clear_file_log();
    }
}

// Traceroute give runs "rm /tmp/traceroute_lock" through the shell.
void BM_TracerouteTakeGive(benchmark::State &state)
{
    simhost::reset();
    for (auto _ : state) {
        sal_sys_tracerouteLock_take();
        sal_sys_tracerouteLock_give();
        simhost::clear_file_log();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (sandbox::inside()) {
        benchmark::RegisterBenchmark("BM_ApManagerTakeGive", BM_ApManagerTakeGive);
        benchmark::RegisterBenchmark("BM_MigrationTake", BM_MigrationTake)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("BM_TracerouteTakeGive", BM_TracerouteTakeGive)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

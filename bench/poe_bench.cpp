// "show poe" for 48 delivering ports and the running configuration of 56 ports: time per
// report and host calls per report, against whichever host the binary is linked with.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "custom/cmd.h"
#include "poe_bench.h"

namespace {

// Calls the command handler directly, without command-line parsing. There are no arguments, so
// argv holds just its terminating null.
uint32_t show_poe()
{
    const char *words[] = {"show", "poe"};
    cmd_ctx_t ctx{2, words};
    char *argv[] = {nullptr};
    return cmd_custom_poe_global_show(&ctx, nullptr, 0, argv);
}

// One pass writes the global section once, then the interface section for ports 0 to 55, using the
// first row of each table.
void running_config(FILE *out)
{
    cmdCustomSaveTbl[0].writer(out);
    for (uint32_t p = 0; p < 56; ++p)
        cmdCustomSaveIntfPortTbl[0].writer(out, p);
}

void count_calls(benchmark::State &state, uint64_t before)
{
    // kAvgIterations divides the total by the iterations: 500 calls over 10 iterations are
    // reported as 50.
    state.counters["host_calls"] =
        benchmark::Counter(static_cast<double>(bench_host.calls() - before), benchmark::Counter::kAvgIterations);
}

void BM_ShowPoe48Delivering(benchmark::State &state)
{
    bench_host.prepare_show();
    // Read after the preparation, so only calls made by the reports enter the difference.
    uint64_t before = bench_host.calls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(show_poe());
        // Runs inside the timed loop, so its cost is part of the result; it keeps a recording
        // host's logs from growing with the iterations.
        bench_host.drain();
    }
    count_calls(state, before);
    state.SetLabel(bench_host.name);
}

void BM_RunningConfig56Ports(benchmark::State &state)
{
    bench_host.prepare_config();
    // Text is still formatted and buffered, but no disk takes part.
    FILE *out = fopen("/dev/null", "w");
    uint64_t before = bench_host.calls();
    for (auto _ : state) {
        running_config(out);
        bench_host.drain();
    }
    count_calls(state, before);
    fclose(out);
    state.SetLabel(bench_host.name);
}

} // namespace

BENCHMARK(BM_ShowPoe48Delivering);
BENCHMARK(BM_RunningConfig56Ports);
BENCHMARK_MAIN();

// Role switch of the access-point controller, run inside the sandbox against a stand-in
// controller that is ready at once: wall time of each direction beside the stand-in's own
// start and stop, and the processes each daemon function creates per call.
//
//   sandbox-run build/default/bench/apc_bench [--counts]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>

#include "custom/sal.h"
#include "sandbox.h"
#include "simhost.h"

namespace {

// The last process id handed out in the sandbox's PID namespace: the difference over a call
// is the number of processes (and threads) created during it.
long last_pid()
{
    return atol(sandbox::read_file("/proc/sys/kernel/ns_last_pid").c_str());
}

// Neither daemon running, both installed, a factory-fresh host.
void fresh()
{
    sandbox::shell("killall -9 ac wtp 2>/dev/null; rm -f /var/run/ac.pid");
    simhost::reset();
    sal_apc_wtp_init();
    sal_apc_ac_init();
}

void BM_SwitchToController(benchmark::State &state)
{
    fresh();
    for (auto _ : state) {
        state.PauseTiming();
        sal_apc_enable_set(APC_ROLE_AGENT);
        state.ResumeTiming();
        sal_apc_enable_set(APC_ROLE_CONTROLLER);
    }
}
BENCHMARK(BM_SwitchToController)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SwitchToAgent(benchmark::State &state)
{
    fresh();
    for (auto _ : state) {
        state.PauseTiming();
        sal_apc_enable_set(APC_ROLE_CONTROLLER);
        state.ResumeTiming();
        sal_apc_enable_set(APC_ROLE_AGENT);
    }
}
BENCHMARK(BM_SwitchToAgent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The stand-in on its own: started as the library starts it and probed until it answers, and
// ended and waited for; what a role switch takes beyond these is the library's.
long start_stand_in()
{
    sandbox::shell("cd /tmp; ./ac --max_wtp 50 1> /dev/null");
    while (sandbox::run({"/tmp/wum", "ac"}) != 0) {
    }
    return sandbox::pid_in("/var/run/ac.pid");
}

void stop_stand_in(long pid)
{
    kill(static_cast<pid_t>(pid), SIGTERM);
    while (sandbox::alive(pid)) {
    }
}

void BM_ControllerOwnStart(benchmark::State &state)
{
    fresh();
    for (auto _ : state) {
        long pid = start_stand_in();
        state.PauseTiming();
        stop_stand_in(pid);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControllerOwnStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ControllerOwnStop(benchmark::State &state)
{
    fresh();
    for (auto _ : state) {
        state.PauseTiming();
        long pid = start_stand_in();
        state.ResumeTiming();
        stop_stand_in(pid);
    }
}
BENCHMARK(BM_ControllerOwnStop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

struct Count {
    const char *call;
    long (*run)();
};

long measure(uint32_t (*fn)())
{
    long before = last_pid();
    fn();
    return last_pid() - before;
}

void counts()
{
    sandbox::shell("killall -9 ac wtp 2>/dev/null; rm -f /var/run/ac.pid");
    simhost::reset();
    const Count rows[] = {
        {"sal_apc_wtp_init()", [] { return measure(sal_apc_wtp_init); }},
        {"sal_apc_ac_init()", [] { return measure(sal_apc_ac_init); }},
        {"_sal_wtp_is_running()", [] { return measure(_sal_wtp_is_running); }},
        {"sal_apc_enable_get()", [] { return measure([] { uint32_t r; return sal_apc_enable_get(&r); }); }},
        {"sal_switch_upg_get()", [] { return measure(sal_switch_upg_get); }},
        {"sal_apc_enable_pkt_to_cpu_set(1)", [] { return measure([] { return sal_apc_enable_pkt_to_cpu_set(1); }); }},
        {"sal_apc_enable_set(0), nothing running", [] { return measure([] { return sal_apc_enable_set(0); }); }},
        {"sal_apc_enable_set(1), agent running", [] { return measure([] { return sal_apc_enable_set(1); }); }},
        {"sal_apc_enable_set(1), again", [] { return measure([] { return sal_apc_enable_set(1); }); }},
        {"sal_apc_enable_set(0), controller running", [] { return measure([] { return sal_apc_enable_set(0); }); }},
        {"sal_apc_enable_set(0), again", [] { return measure([] { return sal_apc_enable_set(0); }); }},
    };
    printf("| Call | Processes created |\n|---|---|\n");
    for (const Count &r : rows)
        printf("| `%s` | %ld |\n", r.call, r.run());
}

} // namespace

int main(int argc, char **argv)
{
    if (!sandbox::inside()) {
        fprintf(stderr, "%s: runs only inside the sandbox: sandbox-run %s\n", argv[0], argv[0]);
        return 2;
    }
    if (argc > 1 && strcmp(argv[1], "--counts") == 0) {
        counts();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

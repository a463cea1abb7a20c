// What the PoE benchmarks need from the host they run against.
#ifndef BENCH_POE_BENCH_H
#define BENCH_POE_BENCH_H

#include <cstdint>

struct BenchHost {
    const char *name;
    void (*prepare_show)();    // factory settings, a device delivering on each of the 48 PoE ports
    void (*prepare_config)();  // 56 ports, every PoE setting away from its default, a banner
    uint64_t (*calls)();       // host calls seen so far
    void (*drain)();           // drops what the host kept of earlier calls (logs, captured text)
};

extern const BenchHost bench_host;

#endif

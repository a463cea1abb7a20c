// The simulator's command engine over the library's command table: matching a typed line,
// the '?' listing and Tab completion, each once per key press or line.
#include <benchmark/benchmark.h>

#include "custom/cmd.h"
#include "engine.h"

namespace {

// The static engine is filled on the first call and then shared by the benchmarks, so the command
// table is loaded just once.
cli::Engine &engine()
{
    static cli::Engine e = [] {
        cli::Engine fresh;
        // The table ends at the row with a null handler. Handlers are not passed on, so matching a
        // line here cannot run its command.
        for (const cmd_entry_t *row = cmdCustomSetTbl; row->handler != nullptr; ++row)
            fresh.add(row->node, row->attribute == CMD_ATTR_HIDDEN, row->syntax, row->help);
        return fresh;
    }();
    return e;
}

void BM_MatchAbbreviated(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().match(CMD_NODE_EXEC, "sh ban m"));
}
BENCHMARK(BM_MatchAbbreviated);

// The last word is cut short too, here in the interface node.
void BM_MatchChoice(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().match(CMD_NODE_INTERFACE, "poe priority cr"));
}
BENCHMARK(BM_MatchChoice);

// The quotes are part of the typed line and enclose an argument with spaces.
void BM_MatchQuotedWord(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().match(CMD_NODE_CONFIG, "banner motd \"Authorised use only\""));
}
BENCHMARK(BM_MatchQuotedWord);

void BM_Help(benchmark::State &state)
{
    // The trailing space ends "show", so help is asked for the word after it; BM_Complete instead
    // stops in the middle of a word.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().help(CMD_NODE_EXEC, "show "));
}
BENCHMARK(BM_Help);

void BM_Complete(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engine().complete(CMD_NODE_EXEC, "show p"));
}
BENCHMARK(BM_Complete);

} // namespace

BENCHMARK_MAIN();

// Placeholder until the math types land: keeps the benchmark build wired.
#include <benchmark/benchmark.h>

#include "ember/core/Version.h"

static void BM_Version(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ember::emberVersion());
}
BENCHMARK(BM_Version);

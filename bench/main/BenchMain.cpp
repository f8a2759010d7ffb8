// The start of every benchmark program: the platform's bindings first, as a program's start-up does.
#include <benchmark/benchmark.h>

#include "ember/platform/ios/EngineBindings.h"

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

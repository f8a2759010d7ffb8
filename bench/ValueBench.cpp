// Costs of the tagged value: deep copies of property-list sized maps and the text conversions.
#include <benchmark/benchmark.h>

#include <string>

#include "ember/core/StringUtils.h"
#include "ember/core/Value.h"

using ember::Value;
using ember::ValueMap;
using ember::ValueVector;

namespace {

// A sprite-sheet-like map: 1,000 entries of mixed types.
Value makeMap(int entries) {
    ValueMap map;
    for (int i = 0; i < entries; ++i) {
        const std::string key = "frame_" + std::to_string(i) + ".png";
        // The kinds repeat every four entries, so 1,000 entries hold 250 of each: i = 5 stores 2.5
        // under "frame_5.png", i = 6 the text "{{6,2},{32,32}}", and i = 7 a nested vector of true
        // and 7.
        switch (i % 4) {
            case 0:
                map[key] = Value(i);
                break;
            case 1:
                map[key] = Value(i * 0.5f);
                break;
            case 2:
                map[key] = Value("{{" + std::to_string(i) + ",2},{32,32}}");
                break;
            default:
                map[key] = Value(ValueVector{Value(true), Value(i)});
                break;
        }
    }
    return Value(map);
}

}  // namespace

// The source map is built once, outside the timed loop. Each pass times a copy construction and
// also the destruction of that copy, which goes out of scope at the end of the loop body.
static void BM_ValueCopyMap1000(benchmark::State& state) {
    const Value source = makeMap(1000);
    for (auto _ : state) {
        Value copy(source);
        benchmark::DoNotOptimize(copy);
    }
    // Counts map entries instead of copies, so the reported rate is entries per second; the 1000
    // has to match the size given to makeMap().
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ValueCopyMap1000);

// The target already holds a full map before the first pass, so each assignment also has to
// replace old contents, unlike the copy construction above.
static void BM_ValueCopyAssignMap1000OntoMap(benchmark::State& state) {
    const Value source = makeMap(1000);
    Value target = makeMap(1000);
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ValueCopyAssignMap1000OntoMap);

// Moves the map to b and back again, so that every pass starts with the map in a; the time
// reported is therefore for two move assignments.
static void BM_ValueMoveMap1000(benchmark::State& state) {
    Value a = makeMap(1000);
    Value b;
    for (auto _ : state) {
        b = std::move(a);
        a = std::move(b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_ValueMoveMap1000);

static void BM_ValueFloatAsString(benchmark::State& state) {
    const Value v(1234.5678f);
    // The text is otherwise unused; passing it to DoNotOptimize keeps the compiler from dropping
    // the conversion.
    for (auto _ : state) benchmark::DoNotOptimize(v.asString());
}
BENCHMARK(BM_ValueFloatAsString);

static void BM_ValueDoubleAsString(benchmark::State& state) {
    const Value v(0.1);
    for (auto _ : state) benchmark::DoNotOptimize(v.asString());
}
BENCHMARK(BM_ValueDoubleAsString);

static void BM_ValueIntAsString(benchmark::State& state) {
    const Value v(-123456);
    for (auto _ : state) benchmark::DoNotOptimize(v.asString());
}
BENCHMARK(BM_ValueIntAsString);

static void BM_ValueStringAsFloat(benchmark::State& state) {
    const Value v("3.14159265");
    for (auto _ : state) benchmark::DoNotOptimize(v.asFloat());
}
BENCHMARK(BM_ValueStringAsFloat);

static void BM_ValueStringAsInt(benchmark::State& state) {
    const Value v("-123456");
    for (auto _ : state) benchmark::DoNotOptimize(v.asInt());
}
BENCHMARK(BM_ValueStringAsInt);

static void BM_ValueStringAsBool(benchmark::State& state) {
    const Value v("false");
    for (auto _ : state) benchmark::DoNotOptimize(v.asBool());
}
BENCHMARK(BM_ValueStringAsBool);

static void BM_ValueDescriptionMap1000(benchmark::State& state) {
    const Value source = makeMap(1000);
    for (auto _ : state) benchmark::DoNotOptimize(source.getDescription());
}
BENCHMARK(BM_ValueDescriptionMap1000);

// Formats with zero padding to three digits, giving "frame_042.png" each time.
static void BM_Format(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ember::StringUtils::format("frame_%03d.png", 42));
}
BENCHMARK(BM_Format);

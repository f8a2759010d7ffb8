// System-font text drawn into bitmaps, as a system-font label's texture is made: a word, a menu
// line with a stroke, a wrapped paragraph and a Chinese line through the fallback font. Reported per
// bitmap, with its size in pixels. Uses the machine's fonts (DejaVu Sans and WenQuanYi Micro Hei
// from scripts/deps.sh).
#include <benchmark/benchmark.h>

#include "ember/platform/ios/Device.h"

namespace {

using ember::Device;
using ember::FontDefinition;

FontDefinition definition(int size) {
    FontDefinition d;
    d.fontName = "Helvetica";
    d.fontSize = size;
    d.alignment = ember::TextHAlignment::LEFT;
    return d;
}

void drawText(benchmark::State& state, const char* text, const FontDefinition& d) {
    int width = 0, height = 0;
    bool premultiplied = false;
    for (auto _ : state) {
        ember::Data bitmap = Device::getTextBitmap(text, d, Device::TextAlign::TOP_LEFT, &width, &height, &premultiplied);
        benchmark::DoNotOptimize(bitmap.getBytes());
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}

void BM_Word(benchmark::State& state) {
    drawText(state, "Hello", definition(24));
}
BENCHMARK(BM_Word);

void BM_MenuLineWithStroke(benchmark::State& state) {
    FontDefinition d = definition(32);
    d.stroke.enabled = true;
    d.stroke.size = 2;
    drawText(state, "Start Game", d);
}
BENCHMARK(BM_MenuLineWithStroke);

void BM_WrappedParagraph(benchmark::State& state) {
    FontDefinition d = definition(20);
    d.dimensions = ember::Size(300, 0);
    drawText(state,
             "Jewels lying on map tiles are collected during a run and turned into coins at its end; "
             "enemies are killed for energy and an occasional item.",
             d);
}
BENCHMARK(BM_WrappedParagraph);

void BM_ChineseLine(benchmark::State& state) {
    drawText(state, "开始游戏，金币不足", definition(32));
}
BENCHMARK(BM_ChineseLine);

}  // namespace

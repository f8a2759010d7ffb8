// TrueType glyphs as an atlas takes them in: rendered by FreeType and written into a page, plain,
// with a 2-pixel outline, and as a distance map; and the distance map alone for glyph boxes of a few
// sizes. Uses DejaVu Sans from scripts/deps.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ember/core/Rect.h"
#include "ember/scene/DistanceMap.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontFreeType.h"

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void renderGlyphs(benchmark::State& state, bool distanceField, int outline) {
    ember::FontFreeType* font = ember::FontFreeType::create(kFont, static_cast<float>(state.range(0)),
                                                           ember::GlyphCollection::DYNAMIC, nullptr,
                                                           distanceField, outline);
    if (!font) {
        state.SkipWithError("the font cannot be opened");
        return;
    }
    std::vector<unsigned char> page(ember::FontAtlas::CacheTextureWidth * ember::FontAtlas::CacheTextureHeight *
                                    (outline > 0 ? 2 : 1));
    uint32_t code = 'A';
    for (auto _ : state) {
        int width = 0, height = 0, advance = 0;
        ember::Rect rect;
        const unsigned char* bitmap = font->getGlyphBitmap(code, &width, &height, &rect, &advance);
        if (bitmap) font->renderCharAt(page.data(), 1, 1, bitmap, width, height);
        benchmark::DoNotOptimize(page.data());
        code = code == 'Z' ? 'A' : code + 1;
    }
    font->release();
}

void BM_GlyphPlain(benchmark::State& state) { renderGlyphs(state, false, 0); }
BENCHMARK(BM_GlyphPlain)->Arg(20)->Arg(48);

void BM_GlyphOutlined(benchmark::State& state) { renderGlyphs(state, false, 2); }
BENCHMARK(BM_GlyphOutlined)->Arg(20)->Arg(48);

void BM_GlyphDistanceField(benchmark::State& state) { renderGlyphs(state, true, 0); }
BENCHMARK(BM_GlyphDistanceField)->Arg(20)->Arg(48);

// A disc of the given diameter: edges in every direction.
void BM_DistanceMap(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<unsigned char> disc(static_cast<size_t>(size) * size);
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = r - std::sqrt(dx * dx + dy * dy);
            disc[static_cast<size_t>(y) * size + x] =
                static_cast<unsigned char>(255 * std::min(1.0f, std::max(0.0f, d + 0.5f)));
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(ember::DistanceMap::make(disc.data(), size, size));
}
BENCHMARK(BM_DistanceMap)->Arg(16)->Arg(32)->Arg(64);

}  // namespace

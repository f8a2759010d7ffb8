// A game chunk from memory: a 25 x 15 map of 32-pixel tiles with three layers in base64 + zlib, a tile set
// of 17 tiles with properties and an object group, as the game streams one in every 100 frames or so.
// Reported per chunk: the engine's parse alone, the parse and the build of the drawable map (layers, quads,
// the tile set's texture already cached), and tinyxml2's plain parse of the same bytes for comparison.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/TextureCache.h"
#include "ember/scene/TMXMapInfo.h"
#include "ember/scene/TMXTiledMap.h"
#include "tests/scene/TMXTestSupport.h"

namespace {

namespace tmx = ember::test::tmx;

constexpr int kColumns = 25;
constexpr int kRows = 15;
constexpr int kTile = 32;
constexpr int kTileCount = 17;
// Absolute, so the cached texture is found under this name without a file.
const char* const kResources = "/ember-bench-tmx";

// Ground in the bottom three rows, a platform and two rows of jewels, as the game's chunks have them.
std::string chunkXml() {
    std::vector<uint32_t> root(kColumns * kRows, 0), hinder(kColumns * kRows, 0), jewel(kColumns * kRows, 0);
    for (int row = 12; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) root[row * kColumns + col] = row == 12 ? 1 + col % 2 : 5;
    }
    for (int col = 4; col < 12; ++col) hinder[9 * kColumns + col] = 10;
    for (int col = 2; col < 23; ++col) {
        jewel[10 * kColumns + col] = 15 + col % 3;
        jewel[11 * kColumns + col] = 16;
    }
    std::string tiles;
    for (int id = 0; id < kTileCount; ++id) {
        tiles += "  <tile id=\"" + std::to_string(id) +
                 "\"><properties><property name=\"rootY\" value=\"31\"/><property name=\"rootX\" "
                 "value=\"-1\"/></properties></tile>\n";
    }
    auto layer = [](const char* name, const std::vector<uint32_t>& gids) {
        return tmx::layerXml(name, kColumns, kRows, tmx::dataXml(gids, tmx::Encoding::Base64Zlib));
    };
    const std::string objects =
        " <objectgroup name=\"enemy\">\n"
        "  <object id=\"1\" x=\"176\" y=\"289\" width=\"0\" height=\"0\"/>\n"
        "  <object id=\"2\" x=\"400\" y=\"385\" width=\"0\" height=\"0\"/>\n"
        "  <object id=\"3\" x=\"624\" y=\"385\" width=\"0\" height=\"0\"/>\n"
        " </objectgroup>\n";
    return tmx::mapXml(kColumns, kRows, kTile, kTile,
                       tmx::tilesetXml(1, "tiles.png", 256, 96, kTile, 0, 0, tiles) + layer("root", root) +
                           layer("hinder", hinder) + layer("jewel", jewel) + objects);
}

void clearPool() {
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_TinyXMLPlainParse(benchmark::State& state) {
    const std::string xml = chunkXml();
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(xml.data(), xml.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_TMXParse(benchmark::State& state) {
    const std::string xml = chunkXml();
    for (auto _ : state) {
        ember::TMXMapInfo* info = ember::TMXMapInfo::createWithXML(xml, kResources);
        if (!info || info->getLayers().size() != 3) {
            state.SkipWithError("the chunk did not parse");
            break;
        }
        clearPool();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

void BM_TMXParseAndBuild(benchmark::State& state) {
    std::unique_ptr<ember::host::HeadlessGLContext> context = ember::host::HeadlessGLContext::create(1, 1);
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    ember::GLCapabilities::probe();
    ember::GL::resetStateCache();
    ember::Director* director = ember::Director::getInstance();
    director->createTextureCache();
    {
        const ember::test::PngImage picture = tmx::tilesetPicture(8, 3, kTile);
        auto* image = new ember::Image();
        image->initWithPixels(picture.rgba.data(), static_cast<ssize_t>(picture.rgba.size()), picture.width,
                              picture.height, 8, false);
        director->getTextureCache()->addImage(image, std::string(kResources) + "/tiles.png");
        image->release();
    }
    const std::string xml = chunkXml();
    for (auto _ : state) {
        ember::TMXTiledMap* map = ember::TMXTiledMap::createWithXML(xml, kResources);
        if (!map || map->getChildrenCount() != 3) {
            state.SkipWithError("the chunk did not build");
            break;
        }
        clearPool();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
    clearPool();
    director->destroyTextureCache();
    ember::GLProgramCache::destroyInstance();
    ember::GLProgramStateCache::destroyInstance();
}

BENCHMARK(BM_TinyXMLPlainParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TMXParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TMXParseAndBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

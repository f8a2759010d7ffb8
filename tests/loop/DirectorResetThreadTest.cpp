#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/loop/Director.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "tests/scene/HeadlessDirectorTest.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

// A 512 x 512 picture of bands and gradients.
PngImage bigPicture(int seed) {
    PngImage image;
    image.width = image.height = 512;
    image.rgba.resize(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * 512 + x) * 4];
            p[0] = static_cast<uint8_t>((x ^ y) + seed);
            p[1] = static_cast<uint8_t>(x);
            p[2] = static_cast<uint8_t>(y);
            p[3] = 255;
        }
    }
    return image;
}

// Restarting the director while the texture loader is busy: the loader is stopped before the file
// utilities it reads through are destroyed (ThreadSanitizer sees any overlap; a few rounds, since it
// sees one only while it remembers the loader's last read), no load of the old cache is delivered,
// and the new cache works.
using DirectorResetThread = HeadlessDirectorTest;

TEST_F(DirectorResetThread, RestartingWhileTexturesLoadStopsTheLoaderFirst) {
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(dir.file("big" + std::to_string(i) + ".png"));
        ASSERT_TRUE(writePng(paths.back(), bigPicture(i)));
    }
    int delivered = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& path : paths)
            director->getTextureCache()->addImageAsync(path, [&delivered](Texture2D*) { ++delivered; });
        ASSERT_EQ(director->getTextureCache()->getPendingAsyncLoads(), 40);

        director->restartDirector();
        EXPECT_EQ(delivered, 0);
        ASSERT_NE(director->getTextureCache(), nullptr);
        EXPECT_EQ(director->getTextureCache()->getPendingAsyncLoads(), 0);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(delivered, 0);
    }
    Texture2D* texture = director->getTextureCache()->addImage(paths.front());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 512);
}

}  // namespace
}  // namespace ember::test

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ember/core/AsyncTaskPool.h"
#include "ember/core/FileUtils.h"

#include "ember/loop/Director.h"
#include "ember/platform/ios/FileUtilsApple.h"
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

// The file utilities of this test count where they are made.
std::atomic<int> fileUtilsMadeOffTheMainThread{0};
std::thread::id mainThread;

FileUtils* countingFileUtils() {
    if (std::this_thread::get_id() != mainThread) ++fileUtilsMadeOffTheMainThread;
    return FileUtilsApple::create();
}

// Ending the director while a task of the pool reads files: the pool stops before the file utilities
// go. The task reads in a loop until the pool drops the work queued behind it, and that work, as it
// is dropped, waits for two more reads: those fall after the pool's stop began, so with the file
// utilities destroyed first they would read a freed instance or make a new one on the pool's thread.
TEST_F(DirectorResetThread, EndingWhileAPoolTaskReadsFilesStopsThePoolBeforeTheFileUtilities) {
    TempDir dir;
    const std::string path = dir.write("words.txt", "every word counts");
    mainThread = std::this_thread::get_id();
    fileUtilsMadeOffTheMainThread = 0;
    FileUtils::destroyInstance();
    FileUtils::setInstanceFactory(&countingFileUtils);
    ASSERT_NE(FileUtils::getInstance(), nullptr);

    std::atomic<int> reads{0};
    std::atomic<int> misreads{0};
    std::atomic<bool> released{false};
    struct ReleasesWhenDropped {
        std::atomic<int>* reads;
        std::atomic<bool>* released;
        ~ReleasesWhenDropped() {
            const int seen = reads->load();
            while (reads->load() < seen + 2) std::this_thread::yield();
            *released = true;
        }
    };
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(AsyncTaskPool::TaskType::IO, [&] {
        while (!released) {
            FileUtils* files = FileUtils::getInstance();
            if (!files || files->getStringFromFile(path) != "every word counts") ++misreads;
            ++reads;
        }
    });
    {
        std::shared_ptr<ReleasesWhenDropped> releaser(new ReleasesWhenDropped{&reads, &released});
        pool->enqueue(AsyncTaskPool::TaskType::IO, [releaser] {});
    }
    while (reads.load() == 0) std::this_thread::yield();

    director->end();
    director->mainLoop();
    director = nullptr;

    EXPECT_TRUE(released);
    EXPECT_EQ(misreads.load(), 0);
    EXPECT_EQ(fileUtilsMadeOffTheMainThread.load(), 0);
    FileUtils::destroyInstance();
    FileUtils::setInstanceFactory(&FileUtilsApple::create);
}

}  // namespace
}  // namespace ember::test

#include "ember/renderer/TextureCache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Configuration.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/platform/ios/FileUtilsApple.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Texture2D.h"
#include "tests/renderer/ImageFixtures.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace ember {
namespace {

using test::Bytes;

Bytes pngOf(int width, int height, uint8_t value = 200) {
    return test::encodePNGPixels(width, height, 4,
                                 std::vector<uint8_t>(static_cast<size_t>(width * height * 4), value));
}

// A 10 x 8 nine-patch picture whose border marks columns 2 to 4 and rows 1 to 3.
Bytes ninePatchPNG() {
    std::vector<uint8_t> rgba(10 * 8 * 4, 0);
    for (int x = 2; x <= 4; ++x) rgba[x * 4 + 3] = 255;
    for (int y = 1; y <= 3; ++y) rgba[y * 10 * 4 + 3] = 255;
    return test::encodePNGPixels(10, 8, 4, rgba);
}

// A picture the GPU is told it takes but this one does not: PVRTC kept compressed.
Bytes pvrtcFile() {
    return test::makePVR2(0x19, 8, 8, Bytes(32, '\x5A'));
}

GPUTextureSupport pvrtcSupport() {
    GPUTextureSupport gpu;
    gpu.pvrtc = true;
    return gpu;
}

// The platform's file utilities with their search paths, but for one armed file, whose read waits
// until the test lets it go (LoaderGate). They stand in for the utilities in use while the fixture
// lives, so that a loader thread never reads through them once they are gone.
class GatedFileUtils : public FileUtilsApple {
public:
    static GatedFileUtils* install() {
        FileUtils* original = FileUtils::getInstance();
        auto* gated = new GatedFileUtils(original);
        gated->init();
        gated->setSearchPaths(original->getSearchPaths());
        gated->setResolutionOrder(original->getResolutionOrder());
        s_sharedFileUtils = gated;
        return gated;
    }
    // Gives the utilities in use back and deletes this one.
    void uninstall() {
        s_sharedFileUtils = _original;
        delete this;
    }

    Data getDataFromFile(const std::string& filename) override {
        std::unique_lock<std::mutex> lock(_mutex);
        if (filename != _armed) {
            lock.unlock();
            return FileUtilsApple::getDataFromFile(filename);
        }
        _entered = true;
        _changed.notify_all();
        _changed.wait(lock, [&] { return _released || _armed != filename; });
        return Data();
    }

    void arm(const std::string& fullPath) {
        std::lock_guard<std::mutex> lock(_mutex);
        _armed = fullPath;
        _entered = _released = false;
        _changed.notify_all();
    }
    // Waits for a read of the armed file and lets it go; false when none came within 30 seconds.
    bool waitForReader() {
        std::unique_lock<std::mutex> lock(_mutex);
        const bool entered = _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _entered; });
        lock.unlock();
        open();
        return entered;
    }
    // Lets the read of the armed file go, now and from now on.
    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    explicit GatedFileUtils(FileUtils* original) : _original(original) {}

    FileUtils* _original;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _armed;
    bool _entered = false;
    bool _released = false;
};

// A picture whose read holds the loader thread until the test opens the gate, so reaching it tells
// the test that the loader has taken every request queued before it; the read then gives nothing and
// the load fails, which the cache delivers as null.
class LoaderGate {
public:
    explicit LoaderGate(const std::string& path) : _path(path) {
        _files = dynamic_cast<GatedFileUtils*>(FileUtils::getInstance());
        EXPECT_NE(_files, nullptr);
        if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);  // found by the name's resolution
        if (_files) _files->arm(path);
    }
    ~LoaderGate() {
        if (_files) {
            _files->open();
            _files->arm(std::string());
        }
        unlink(_path.c_str());
    }

    bool waitForLoader() const { return _files && _files->waitForReader(); }

private:
    std::string _path;
    GatedFileUtils* _files = nullptr;
};

// What one asynchronous load was called back with.
struct Delivery {
    bool called = false;
    Texture2D* texture = nullptr;
    int frame = -1;
};

class TextureCacheTest : public test::GLTest {
protected:
    void SetUp() override {
        // Made before the GL fixture installs its environment, so that nothing replaces it.
        scheduler = Director::getInstance()->getScheduler();
        GLTest::SetUp();
        files = FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(dir.path() + "/", true);
        gatedFiles = GatedFileUtils::install();
        cache = new TextureCache();
    }
    void TearDown() override {
        // The cache's end stops its loader: nothing reads through the gated utilities any more.
        if (cache) cache->release();
        cache = nullptr;
        gatedFiles->uninstall();
        files->setSearchPaths(savedSearchPaths);
        GLTest::TearDown();
    }

    std::string write(const std::string& name, const Bytes& bytes) { return dir.write(name, bytes); }

    // One frame of the main loop as far as the cache sees it.
    void frame() {
        scheduler->update(1.0f / 60);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        ++frames;
    }
    bool runFramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool runUntilDelivered() {
        return runFramesUntil([this] { return cache->getPendingAsyncLoads() == 0; });
    }

    TextureCache::LoadCallback recordInto(Delivery* delivery) {
        return [this, delivery](Texture2D* texture) {
            EXPECT_FALSE(delivery->called) << "called twice";
            delivery->called = true;
            delivery->texture = texture;
            delivery->frame = frames;
        };
    }

    // Whether the delivery step is scheduled: pausing every target finds it among the timers.
    bool deliveryScheduled() {
        const std::set<void*> paused = scheduler->pauseAllTargets();
        scheduler->resumeTargets(paused);
        return paused.count(cache) != 0;
    }

    test::TempDir dir;
    FileUtils* files = nullptr;
    GatedFileUtils* gatedFiles = nullptr;
    std::vector<std::string> savedSearchPaths;
    Scheduler* scheduler = nullptr;
    TextureCache* cache = nullptr;
    int frames = 0;
};

// ---- synchronous loads

TEST_F(TextureCacheTest, AddImageCachesByFullPathWithTheCacheHoldingTheOnlyReference) {
    const std::string full = write("a.png", pngOf(4, 2));
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 4);
    EXPECT_EQ(texture->getPixelHeight(), 2);
    EXPECT_EQ(cache->addImage("a.png"), texture);
    EXPECT_EQ(cache->addImage(full), texture);
    EXPECT_EQ(cache->findTexture("a.png"), texture);
    EXPECT_EQ(cache->findTexture(full), texture);
    EXPECT_EQ(cache->keyOfTexture(texture), full);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    frame();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, MissingAndUndecodableFilesGiveNullAndCacheNothing) {
    write("garbage.png", Bytes("\x89PNG\r\n\x1a\nthis is no picture", 27));
    test::LogCapture log;
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache->addImage("garbage.png"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    EXPECT_GE(log.count(), 2u);
}

TEST_F(TextureCacheTest, AFailedUploadGivesNullAndCachesNothing) {
    if (Configuration::getInstance()->supportsPVRTC()) GTEST_SKIP() << "this GPU takes PVRTC";
    write("p.pvr", pvrtcFile());
    test::ScopedGPUSupport support(pvrtcSupport());
    EXPECT_EQ(cache->addImage("p.pvr"), nullptr);

    Image* image = new Image();
    const Bytes file = pvrtcFile();
    ASSERT_TRUE(image->initWithData(test::bytesOf(file), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(cache->addImage(image, "/pvrtc"), nullptr);
    image->release();
    EXPECT_EQ(cache->findTexture("/pvrtc"), nullptr);
    EXPECT_EQ(cache->findTexture("p.pvr"), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, AnImageAddedUnderAKeyIsAutoreleasedOnce) {
    Image* image = new Image();
    const std::vector<uint8_t> white(2 * 2 * 4, 255);
    ASSERT_TRUE(image->initWithPixels(white.data(), 16, 2, 2, 8));
    Texture2D* texture = cache->addImage(image, "/em_white");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_EQ(cache->addImage(image, "/em_white"), texture);
    image->release();
    frame();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache->findTexture("/em_white"), texture);
}

TEST_F(TextureCacheTest, RemovingReleasesTheCachesReference) {
    write("a.png", pngOf(2, 2));
    write("b.png", pngOf(2, 2));
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_TRUE(a && b);
    a->retain();
    b->retain();
    cache->removeTexture("a.png");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(cache->findTexture("a.png"), nullptr);
    cache->removeTexture("a.png");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    cache->removeAllTextures();
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    a->release();
    b->release();
}

TEST_F(TextureCacheTest, NinePatchPicturesCarryTheirCapInsets) {
    write("button.9.png", ninePatchPNG());
    write("button.png", ninePatchPNG());
    Texture2D* ninePatch = cache->addImage("button.9.png");
    Texture2D* plain = cache->addImage("button.png");
    ASSERT_TRUE(ninePatch && plain);
    EXPECT_TRUE(ninePatch->getCapInsetsForFrame(nullptr).equals(Rect(2, 1, 3, 3)));
    EXPECT_TRUE(plain->getCapInsetsForFrame(nullptr).equals(Rect::ZERO));

    // Insets are in points.
    write("button-hd.9.png", ninePatchPNG());
    environment.contentScaleFactor = 2;
    Texture2D* hd = cache->addImage("button-hd.9.png");
    ASSERT_NE(hd, nullptr);
    EXPECT_TRUE(hd->getCapInsetsForFrame(nullptr).equals(Rect(1, 0.5f, 1.5f, 1.5f)));
}

TEST_F(TextureCacheTest, TheDebugReportListsEveryTexture) {
    const std::string full = write("big.png", pngOf(64, 64));
    Texture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->dumpDebugInfo(), "\"" + full + "\" rc=1 id=" + std::to_string(texture->getName()) +
                                          " 64 x 64 @ 32 bpp => 16 KB\n"
                                          "TextureCache dumpDebugInfo: 1 textures, for 16 KB (0.02 MB)\n");
}

// ---- asynchronous loads, with the loader thread

using TextureCacheThreadTest = TextureCacheTest;

TEST_F(TextureCacheThreadTest, TwoLoadsOfOneFileDeliverOneTextureWithOneReference) {
    write("a.png", pngOf(4, 2));
    Delivery first, second;
    cache->addImageAsync("a.png", recordInto(&first));
    cache->addImageAsync("a.png", recordInto(&second));
    EXPECT_TRUE(cache->isLoaderRunning());
    EXPECT_TRUE(deliveryScheduled());
    ASSERT_TRUE(runUntilDelivered());
    ASSERT_TRUE(first.called && second.called);
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(second.texture, first.texture);
    EXPECT_EQ(cache->findTexture("a.png"), first.texture);
    frame();
    EXPECT_EQ(first.texture->getReferenceCount(), 1u);

    // The step left the scheduler with the last delivery; a new load brings it back.
    EXPECT_FALSE(deliveryScheduled());
    write("b.png", pngOf(2, 2));
    Delivery third;
    cache->addImageAsync("b.png", recordInto(&third));
    EXPECT_TRUE(deliveryScheduled());
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_NE(third.texture, nullptr);
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureCacheThreadTest, MissingAndCachedFilesCallBackAtOnceWithoutTheLoader) {
    Delivery missing;
    cache->addImageAsync("missing.png", recordInto(&missing));
    EXPECT_TRUE(missing.called);
    EXPECT_EQ(missing.texture, nullptr);

    write("a.png", pngOf(2, 2));
    Texture2D* texture = cache->addImage("a.png");
    Delivery cached;
    cache->addImageAsync("a.png", recordInto(&cached));
    EXPECT_TRUE(cached.called);
    EXPECT_EQ(cached.texture, texture);
    // An empty callback is fine as well.
    cache->addImageAsync("missing.png", nullptr);

    EXPECT_FALSE(cache->isLoaderRunning());
    EXPECT_EQ(cache->getPendingAsyncLoads(), 0);
    EXPECT_FALSE(deliveryScheduled());
}

TEST_F(TextureCacheThreadTest, CancelledCallbacksAreNotCalledButTheTexturesAreCached) {
    LoaderGate gate(dir.file("gate.png"));
    write("a.png", pngOf(2, 2));
    write("b.png", pngOf(2, 2));
    Delivery gated, a, b;
    cache->addImageAsync("gate.png", recordInto(&gated));
    cache->addImageAsync("a.png", recordInto(&a));
    cache->addImageAsync("b.png", recordInto(&b));
    // The loader holds the gate's request: it is no longer waiting for the loader, yet still pending.
    ASSERT_TRUE(gate.waitForLoader());
    cache->cancelCallbacks("gate.png");
    cache->cancelCallbacks("a.png");
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_FALSE(gated.called);
    EXPECT_FALSE(a.called);
    EXPECT_TRUE(b.called);
    EXPECT_NE(cache->findTexture("a.png"), nullptr);
    EXPECT_NE(cache->findTexture("b.png"), nullptr);
    EXPECT_EQ(cache->findTexture("gate.png"), nullptr);

    write("c.png", pngOf(2, 2));
    write("d.png", pngOf(2, 2));
    Delivery c, d;
    cache->addImageAsync("c.png", recordInto(&c));
    cache->addImageAsync("d.png", recordInto(&d));
    cache->cancelAllCallbacks();
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_FALSE(c.called || d.called);
    EXPECT_NE(cache->findTexture("c.png"), nullptr);
    EXPECT_NE(cache->findTexture("d.png"), nullptr);
    frame();
    EXPECT_EQ(cache->findTexture("c.png")->getReferenceCount(), 1u);
}

TEST_F(TextureCacheThreadTest, EachFrameMakesABoundedNumberOfTextures) {
    cache->setMaxUploadsPerFrame(2);
    std::vector<Delivery> loads(5);
    for (size_t i = 0; i < loads.size(); ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        write(name, pngOf(8, 8));
        cache->addImageAsync(name, recordInto(&loads[i]));
    }
    // A second load of p0 finds the texture cached and costs nothing.
    Delivery again;
    cache->addImageAsync("p0.png", recordInto(&again));
    LoaderGate gate(dir.file("gate.png"));
    Delivery gated;
    cache->addImageAsync("gate.png", recordInto(&gated));
    // Every picture before the gate is decoded and waits for the main thread.
    ASSERT_TRUE(gate.waitForLoader());
    ASSERT_TRUE(runUntilDelivered());
    for (size_t i = 0; i < loads.size(); ++i) {
        ASSERT_TRUE(loads[i].called);
        EXPECT_NE(loads[i].texture, nullptr);
        EXPECT_EQ(loads[i].frame - loads[0].frame, static_cast<int>(i / 2)) << "load " << i;
    }
    EXPECT_EQ(again.texture, loads[0].texture);
    EXPECT_EQ(again.frame, loads[4].frame);
    EXPECT_TRUE(gated.called);
    EXPECT_EQ(gated.texture, nullptr);
}

TEST_F(TextureCacheThreadTest, ALoadAfterStoppingTheLoaderStartsANewOne) {
    write("a.png", pngOf(2, 2));
    write("b.png", pngOf(2, 2));
    write("c.png", pngOf(2, 2));
    Delivery a;
    cache->addImageAsync("a.png", recordInto(&a));
    ASSERT_TRUE(runUntilDelivered());
    // Idle: the loader wakes, sees the request to quit and ends.
    cache->stopLoader();
    EXPECT_FALSE(cache->isLoaderRunning());

    // Stopped with a load still waiting: the next load's loader takes it up.
    LoaderGate gate(dir.file("gate.png"));
    Delivery gated, b, c;
    cache->addImageAsync("gate.png", recordInto(&gated));
    cache->addImageAsync("b.png", recordInto(&b));
    ASSERT_TRUE(gate.waitForLoader());
    cache->stopLoader();
    cache->addImageAsync("c.png", recordInto(&c));
    EXPECT_TRUE(cache->isLoaderRunning());
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_TRUE(gated.called);
    EXPECT_NE(b.texture, nullptr);
    EXPECT_NE(c.texture, nullptr);
}

TEST_F(TextureCacheThreadTest, FailedDecodesAndUploadsCallBackNull) {
    write("garbage.png", Bytes("\x89PNG\r\n\x1a\nthis is no picture", 27));
    Delivery garbage;
    cache->addImageAsync("garbage.png", recordInto(&garbage));
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_TRUE(garbage.called);
    EXPECT_EQ(garbage.texture, nullptr);

    if (Configuration::getInstance()->supportsPVRTC()) GTEST_SKIP() << "this GPU takes PVRTC";
    write("p.pvr", pvrtcFile());
    test::ScopedGPUSupport support(pvrtcSupport());
    Delivery pvrtc;
    cache->addImageAsync("p.pvr", recordInto(&pvrtc));
    ASSERT_TRUE(runUntilDelivered());
    EXPECT_TRUE(pvrtc.called);
    EXPECT_EQ(pvrtc.texture, nullptr);
    EXPECT_EQ(cache->findTexture("p.pvr"), nullptr);
    // Stopped before the override ends, so that no decode reads it while it changes.
    cache->stopLoader();
}

TEST_F(TextureCacheThreadTest, NinePatchPicturesLoadedAsynchronouslyCarryTheirCapInsets) {
    write("button.9.png", ninePatchPNG());
    Delivery button;
    cache->addImageAsync("button.9.png", recordInto(&button));
    ASSERT_TRUE(runUntilDelivered());
    ASSERT_NE(button.texture, nullptr);
    EXPECT_TRUE(button.texture->getCapInsetsForFrame(nullptr).equals(Rect(2, 1, 3, 3)));
}

TEST_F(TextureCacheThreadTest, DestroyingTheCacheFreesTheLoadsStillPending) {
    LoaderGate gate(dir.file("gate.png"));
    std::vector<Delivery> loads(4);
    cache->addImageAsync("gate.png", recordInto(&loads[0]));
    for (size_t i = 1; i < loads.size(); ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        write(name, pngOf(4, 4));
        cache->addImageAsync(name, recordInto(&loads[i]));
    }
    ASSERT_TRUE(gate.waitForLoader());
    cache->release();
    cache = nullptr;
    // The delivery step left with the cache.
    frame();
    frame();
    for (const Delivery& d : loads) EXPECT_FALSE(d.called);
}

}  // namespace
}  // namespace ember

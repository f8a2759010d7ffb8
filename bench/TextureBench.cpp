// Textures on the main thread.
//
// Asynchronous loads of 20 pictures (512 x 512 RGBA PNGs) while frames run at 60 a second: the loader
// thread decodes, each frame's scheduler step turns decoded pictures into textures. Reported: the
// longest main-thread step of a frame (the step and a glFinish, so the GL upload is counted), the mean
// step and the frames until the last picture arrived, for 1, 2 and 4 new textures a frame and for no
// practical bound (20); once with the pictures arriving during the frames, once with all of them
// decoded before the first frame.
//
// Uploads of a 1024 x 1024 RGBA8888 picture as it is and converted to 16-bit formats first.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/Configuration.h"
#include "ember/core/Scheduler.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 20;
constexpr int kPictureSize = 512;

std::vector<uint8_t> testPicture(int width, int height, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    uint32_t noise = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            uint8_t* q = &p[(static_cast<size_t>(y) * width + x) * 4];
            q[0] = static_cast<uint8_t>(x / 2 + ((noise >> 16) & 7));
            q[1] = static_cast<uint8_t>(y / 2);
            q[2] = static_cast<uint8_t>((x ^ y) / 4);
            q[3] = static_cast<uint8_t>(((x / 32 + y / 32) & 1) ? 255 : (x + y) & 0xFF);
        }
    }
    return p;
}

bool writePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A GL context and the engine's GL-side state for the whole program.
struct GLSetup {
    std::unique_ptr<ember::host::HeadlessGLContext> context;

    GLSetup() : context(ember::host::HeadlessGLContext::create(64, 64)) {
        if (!context) return;
        ember::Configuration::getInstance()->gatherGPUInfo();
        ember::GLCapabilities::probe();
        ember::GL::resetStateCache();
        // The built-in programs compile on first use; that is start-up work, not a frame's.
        ember::GLProgramCache::getInstance();
    }
};

GLSetup& gl() {
    static GLSetup setup;
    return setup;
}

// Twenty picture files in a folder of their own, removed at exit.
struct PictureFolder {
    std::string path;
    std::vector<std::string> files;

    PictureFolder() {
        char folder[] = "/tmp/ember-texture-bench-XXXXXX";
        if (!mkdtemp(folder)) return;
        path = folder;
        for (int i = 0; i < kPictures; ++i) {
            const std::string file = path + "/picture" + std::to_string(i) + ".png";
            if (!writePNG(file, kPictureSize, kPictureSize, testPicture(kPictureSize, kPictureSize, i + 1)))
                return;
            files.push_back(file);
        }
    }
    ~PictureFolder() {
        for (const std::string& file : files) unlink(file.c_str());
        if (!path.empty()) rmdir(path.c_str());
    }
};

// One run of 20 asynchronous loads. With a stall, the main thread is busy elsewhere (building a scene,
// say) for half a second after queueing them, so that every picture is decoded and waiting when the
// frames start; without, the pictures arrive while the frames run.
void asyncLoadOfTwentyPictures(benchmark::State& state, bool stall) {
    if (!gl().context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    static PictureFolder pictures;
    if (static_cast<int>(pictures.files.size()) != kPictures) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    ember::Scheduler* scheduler = ember::Director::getInstance()->getScheduler();
    const auto frameInterval = std::chrono::microseconds(16667);

    double longestStep = 0;
    double sumSteps = 0;
    double frames = 0;
    for (auto _ : state) {
        auto* cache = new ember::TextureCache();
        cache->setMaxUploadsPerFrame(static_cast<int>(state.range(0)));
        int delivered = 0;
        for (const std::string& file : pictures.files) {
            cache->addImageAsync(file, [&delivered](ember::Texture2D* texture) {
                if (texture) ++delivered;
            });
        }
        if (stall) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto nextFrame = Clock::now();
        while (delivered < kPictures) {
            std::this_thread::sleep_until(nextFrame);
            nextFrame += frameInterval;
            const auto start = Clock::now();
            scheduler->update(1.0f / 60);
            glFinish();
            ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            const double step = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            longestStep = std::max(longestStep, step);
            sumSteps += step;
            frames += 1;
        }
        cache->stopLoader();
        cache->release();
    }
    state.counters["longest_step_ms"] = longestStep;
    state.counters["mean_step_ms"] = sumSteps / frames;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}

void BM_AsyncLoadOfTwentyPictures(benchmark::State& state) {
    asyncLoadOfTwentyPictures(state, false);
}

void BM_AsyncLoadOfTwentyPicturesAfterAStall(benchmark::State& state) {
    asyncLoadOfTwentyPictures(state, true);
}

// Per upload of one 1024 x 1024 picture, in the format given (AUTO keeps RGBA8888).
void BM_UploadTexture(benchmark::State& state) {
    if (!gl().context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    constexpr int kSize = 1024;
    const std::vector<uint8_t> rgba = testPicture(kSize, kSize, 7);
    auto* image = new ember::Image();
    image->initWithPixels(rgba.data(), static_cast<ssize_t>(rgba.size()), kSize, kSize, 8, true);
    const auto format = static_cast<ember::PixelFormat>(state.range(0));
    for (auto _ : state) {
        auto* texture = new ember::Texture2D();
        if (!texture->initWithImage(image, format)) state.SkipWithError("upload failed");
        glFinish();
        texture->release();
    }
    image->release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
}

// The software conversion alone.
void BM_ConvertPixels(benchmark::State& state) {
    constexpr int kSize = 1024;
    const std::vector<uint8_t> rgba = testPicture(kSize, kSize, 9);
    const auto format = static_cast<ember::PixelFormat>(state.range(0));
    for (auto _ : state) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        ember::Texture2D::convertPixels(rgba.data(), static_cast<ssize_t>(rgba.size()),
                                        ember::PixelFormat::RGBA8888, format, &out, &outLen);
        benchmark::DoNotOptimize(out);
        if (out != rgba.data()) std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 4);
}

constexpr int64_t kAuto = static_cast<int64_t>(ember::PixelFormat::AUTO);
constexpr int64_t kRGBA4444 = static_cast<int64_t>(ember::PixelFormat::RGBA4444);
constexpr int64_t kRGB565 = static_cast<int64_t>(ember::PixelFormat::RGB565);
constexpr int64_t kRGB888 = static_cast<int64_t>(ember::PixelFormat::RGB888);

BENCHMARK(BM_AsyncLoadOfTwentyPictures)
    ->ArgName("uploads_per_frame")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(20)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsyncLoadOfTwentyPicturesAfterAStall)
    ->ArgName("uploads_per_frame")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(20)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadTexture)
    ->ArgName("format")
    ->Arg(kAuto)
    ->Arg(kRGBA4444)
    ->Arg(kRGB565)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPixels)
    ->ArgName("format")
    ->Arg(kRGBA4444)
    ->Arg(kRGB565)
    ->Arg(kRGB888)
    ->Unit(benchmark::kMillisecond);

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ember/renderer/Image.h"
#include "tests/renderer/ImageFixtures.h"

namespace ember {
namespace {

using test::Bytes;

struct Sample {
    Bytes file;
    bool decodes;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> decodeInto(Image* image, const Bytes& file, bool* ok) {
    *ok = image->initWithData(test::bytesOf(file), static_cast<ssize_t>(file.size()));
    std::vector<uint8_t> pixels;
    if (*ok) pixels.assign(image->getData(), image->getData() + image->getDataLen());
    return pixels;
}

// The loader thread of the texture cache decodes while other code decodes too: every reader keeps
// its state (jump buffers, error text, source position) per call. As in the cache, the images are
// made and released on the main thread; the other threads only decode into them.
TEST(ImageThread, DecodersRunOnSeveralThreadsAtOnce) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(40, 24);
    std::vector<uint8_t> rgb(40 * 24 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
    const Bytes png = test::encodePNGPixels(40, 24, 4, rgba);
    const Bytes jpg = test::encodeJPEG(40, 24, 3, rgb, 80);
    const Bytes tiff = test::encodeTIFF(40, 24, 4, rgba);
    std::vector<Bytes> files = {
        png,
        test::encodePNGPixels(40, 24, 4, rgba, true),
        jpg,
        tiff,
        test::encodeWebPLossless(40, 24, rgba),
        test::encodeWebPLossy(40, 24, rgba),
        test::makePVR2(0x19, 16, 16, test::randomBytes(128 + 32 * 4, 1)),
        test::makeDDS("DXT5", 16, 12, 1, test::randomBytes(16 * 12, 2)),
        test::makeKTX(0x8C93, 8, 8, {test::randomBytes(64, 3)}, 1),
        test::makePKM(12, 8, test::randomBytes(48, 4)),
        test::makeTGA(10, 4, 2, 24, 0, std::string("\x87\x01\x02\x03", 4)),
        // Failures take the error paths: a jump out of libpng and libjpeg, a libtiff error.
        png.substr(0, png.size() / 2),
        jpg.substr(0, jpg.size() / 2),
        tiff.substr(0, 40),
    };
    std::vector<Sample> samples;
    Image* reference = new Image();
    for (const Bytes& file : files) {
        Sample s{file, false, {}};
        s.pixels = decodeInto(reference, file, &s.decodes);
        samples.push_back(s);
    }
    reference->release();
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(samples[i].decodes, i < samples.size() - 3) << i;

    constexpr int kThreads = 8;
    std::vector<Image*> images;
    for (int t = 0; t < kThreads; ++t) images.push_back(new Image());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&samples, &mismatches, image = images[t], t] {
            for (int round = 0; round < 10; ++round) {
                for (size_t i = 0; i < samples.size(); ++i) {
                    const Sample& s = samples[(i + t) % samples.size()];
                    bool ok = false;
                    const std::vector<uint8_t> pixels = decodeInto(image, s.file, &ok);
                    if (ok != s.decodes || pixels != s.pixels) ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (Image* image : images) image->release();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace ember

/*
 * Runs the image class over small files of the formats it reads, mostly built in memory by the
 * fixtures, and checks the pixels, render format, mipmap table and alpha flag that come out. Most
 * tests pass a file through decode into an ImageHolder and compare pixelsOf with an expected
 * buffer, exactly for lossless data and through expectNear where rounding or lossy coding shifts
 * bytes. GPU support and the PVR alpha flag are state outside the image, so tests that depend on
 * them set them up first and confine the change. Broken input comes from malformedFiles, and a
 * failed decode must leave the image empty and log a line.
 */
#include "ember/renderer/Image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "ember/core/FileUtils.h"
#include "ember/renderer/ETC.h"
#include "ember/renderer/ImageReaders.h"
#include "tests/renderer/ImageFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace ember {
namespace {

using test::Bytes;
using test::bytesOf;
using Format = Image::Format;

// Holds one Image and calls release on it when the scope ends, so an ASSERT that returns early
// from a test still gives the image up. Pass it by reference: a copy would share the pointer and
// call release a second time.
struct ImageHolder {
    Image* image = new Image();
    ~ImageHolder() { image->release(); }
    Image* operator->() const { return image; }
};

// The length comes from size(), so NUL bytes inside the file count like others.
bool decode(ImageHolder& holder, const Bytes& file) {
    return holder->initWithData(bytesOf(file), static_cast<ssize_t>(file.size()));
}

// Copies the whole buffer of getDataLen() bytes, which for a version 2 PVR of plain pixels takes
// in the smaller levels as well as the first.
std::vector<uint8_t> pixelsOf(const Image* image) {
    return std::vector<uint8_t>(image->getData(), image->getData() + image->getDataLen());
}

// Expected result of premultiplying: each colour becomes c * (a + 1) >> 8. Adding one keeps the
// ends exact: alpha 255 gives c * 256 >> 8 = c, and alpha 0 gives c >> 8 = 0. In between, 40 at
// alpha 128 gives 40 * 129 >> 8 = 20. The length must be a multiple of four. The vector is taken
// by value, so the caller's pixels stay straight.
std::vector<uint8_t> premultiplied(std::vector<uint8_t> rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3] + 1u;
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>(rgba[i + c] * a >> 8);
    }
    return rgba;
}

// Reports just the worst byte, where a check per byte could print hundreds of failures for one bad
// picture. The size check comes first because the loop indexes both vectors by the length of the
// first; when it fails, it leaves this helper but not the calling test.
void expectNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance,
                const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    int worst = 0;
    size_t where = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // Both bytes are promoted to int, so the difference may go negative before abs.
        const int d = std::abs(actual[i] - expected[i]);
        if (d > worst) worst = d, where = i;
    }
    EXPECT_LE(worst, tolerance) << what << ": byte " << where << " is " << int(actual[where]) << ", expected "
                                << int(expected[where]);
}

// Tests that install this default expect PVRTC to be decoded to RGBA8888 and a 3 x 2 version 2 PVR
// to be refused; others start from the same default and switch on one flag.
GPUTextureSupport noOptionalSupport() {
    return GPUTextureSupport{};
}

// ---------------------------------------------------------------- detection

TEST(ImageDetection, LooksOnlyAtTheBytesTheDataHolds) {
    // The length is passed with literals like this one because those with NUL bytes would
    // otherwise end at the first of them. The pairs in the table below differ by a byte or a few,
    // to pin down the shortest input that is recognised: 8 bytes of PNG signature are too few, 9
    // are enough.
    const Bytes pngSignature("\x89PNG\r\n\x1A\n", 8);
    // A version 2 header carries its tag at byte 44, a version 3 header at byte 0. The tag ends at
    // byte 48, yet 51 bytes are still refused: the full 52-byte header must be there.
    Bytes pvr2(52, '\0');
    std::memcpy(&pvr2[44], "PVR!", 4);
    Bytes pvr3(52, '\0');
    std::memcpy(&pvr3[0], "PVR\x03", 4);
    struct Case {
        const char* what;
        Bytes bytes;
        Format expected;
    } cases[] = {
        {"PNG signature alone", pngSignature, Format::UNKNOWN},
        {"PNG signature and a byte", pngSignature + "x", Format::PNG},
        {"8-byte JPEG start", Bytes("\xFF\xD8\0\0\0\0\0\0", 8), Format::JPG},
        {"4-byte JPEG start", Bytes("\xFF\xD8\0\0", 4), Format::UNKNOWN},
        {"little-endian TIFF", Bytes("II\x2A\0\0", 5), Format::TIFF},
        {"big-endian TIFF", Bytes("MM\0\x2A\0", 5), Format::TIFF},
        {"WebP", Bytes("RIFF\0\0\0\0WEBPV", 13), Format::WEBP},
        {"short WebP", Bytes("RIFF\0\0\0\0WEBP", 12), Format::UNKNOWN},
        {"PVR version 2", pvr2, Format::PVR},
        {"PVR version 2 cut", pvr2.substr(0, 51), Format::UNKNOWN},
        {"PVR version 3", pvr3, Format::PVR},
        {"PKM", test::makePKM(4, 4, ""), Format::ETC},
        {"DDS", Bytes("DDS"), Format::S3TC},
        {"KTX", Bytes("\xABKTX"), Format::ATITC},
        {"nothing known", Bytes("hello world"), Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::detectFormat(bytesOf(c.bytes), static_cast<ssize_t>(c.bytes.size())), c.expected)
            << c.what;
    }
    Bytes pkm = test::makePKM(4, 4, "");
    // Overwrites the big-endian field at bytes 6 and 7, leaving the magic intact, so a PKM is
    // recognised by more than its first bytes.
    test::putBE16(pkm, 6, 1);
    EXPECT_EQ(Image::detectFormat(bytesOf(pkm), 16), Format::UNKNOWN) << "PKM with another format field";
    // The null pointer comes with a length of 10, so the length check alone can't be what turns it
    // down.
    EXPECT_EQ(Image::detectFormat(nullptr, 10), Format::UNKNOWN);
}

TEST(Image, StartsEmpty) {
    ImageHolder image;
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(image->getFileType(), Format::UNKNOWN);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::NONE);
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    // A new image reports true, so wherever a test expects false after a decode, the decoder must
    // have changed it.
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_FALSE(image->isCompressed());
    // Null data with a length and real data with length zero are both refused.
    EXPECT_FALSE(image->initWithData(nullptr, 10));
    EXPECT_FALSE(image->initWithData(reinterpret_cast<const unsigned char*>("x"), 0));
}

// ---------------------------------------------------------------- PNG

TEST(ImagePNG, RGBAIsPremultiplied) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(7, 5);
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::encodePNGPixels(7, 5, 4, rgba)));
    EXPECT_EQ(image->getFileType(), Format::PNG);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 7);
    EXPECT_EQ(image->getHeight(), 5);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), premultiplied(rgba));
}

// Adam7 interlacing works in 8 x 8 tiles; 33 x 17 is one pixel more than whole tiles both ways,
// which leaves partly filled passes at the right and bottom edges.
TEST(ImagePNG, InterlacedDecodesLikeProgressive) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(33, 17);
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::encodePNGPixels(33, 17, 4, rgba, true)));
    EXPECT_EQ(pixelsOf(image.image), premultiplied(rgba));
}

TEST(ImagePNG, ColourTypesAndDepths) {
    // In each case the layout holds the rows as stored in the file, packed below 8 bits, and
    // pixels holds the bytes expected after decoding.
    struct Case {
        const char* what;
        test::PngLayout layout;
        PixelFormat format;
        std::vector<uint8_t> pixels;
        bool premultiplied;
    };
    std::vector<Case> cases;
    // Fills in the fields that each case needs; palette and trns are set afterwards on the few
    // cases that use them.
    auto layout = [](int w, int h, int type, int depth, std::vector<uint8_t> rows) {
        test::PngLayout s;
        s.width = w;
        s.height = h;
        s.colorType = type;
        s.bitDepth = depth;
        s.rows = std::move(rows);
        return s;
    };
    cases.push_back({"RGB",
                     layout(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}),
                     PixelFormat::RGB888,
                     {1, 2, 3, 250, 251, 252},
                     false});
    cases.push_back({"gray 8",
                     layout(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 128, 255}),
                     PixelFormat::I8,
                     {0, 128, 255},
                     false});
    // PNG stores 16-bit samples high byte first, and the result keeps that byte: 0x1234 becomes
    // 0x12 and 0xABCD becomes 0xAB.
    cases.push_back({"gray 16",
                     layout(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}),
                     PixelFormat::I8,
                     {0x12, 0xAB},
                     false});
    // 0xA5 is 1010 0101 in binary, leftmost pixel in the top bit, and each set bit widens to 255.
    cases.push_back({"gray 1",
                     layout(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5}),
                     PixelFormat::I8,
                     {255, 0, 255, 0, 0, 255, 0, 255},
                     false});
    // 0x1B is 00 01 10 11, the samples 0 to 3. Each is multiplied by 85 so that the largest
    // reaches 255.
    cases.push_back(
        {"gray 2", layout(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}), PixelFormat::I8, {0, 85, 170, 255}, false});
    // The high nibble is the left pixel: 3 * 17 = 51 and 15 * 17 = 255.
    cases.push_back(
        {"gray 4", layout(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}), PixelFormat::I8, {51, 255}, false});
    // Gray with alpha is left straight: 200 with alpha 100 stays 200 and the flag is false, unlike
    // RGBA, which is premultiplied.
    cases.push_back({"gray and alpha",
                     layout(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 100, 50, 255}),
                     PixelFormat::AI88,
                     {200, 100, 50, 255},
                     false});
    // Samples are cut to 8 bits before premultiplying: FF 80 10 with alpha 7F. The factor is 127 +
    // 1 = 128, which halves each colour: 255 to 127 (0x7F), 128 to 64 (0x40) and 16 to 8.
    cases.push_back({"RGBA 16",
                     layout(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xFF, 1, 0x80, 2, 0x10, 3, 0x7F, 4}),
                     PixelFormat::RGBA8888,
                     {0x7F, 0x40, 0x08, 0x7F},
                     true});

    // A palette without transparency expands to three bytes per pixel, so no alpha channel is made
    // up for it.
    Case palette{"palette",
                 layout(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}),
                 PixelFormat::RGB888,
                 {10, 20, 30, 40, 50, 60, 200, 100, 0},
                 false};
    palette.layout.palette = {10, 20, 30, 40, 50, 60, 200, 100, 0};
    cases.push_back(palette);

    // A tRNS chunk turns the same palette into RGBA, which is then premultiplied. The middle
    // entry, 40 50 60 at alpha 128, ends as 20 25 30.
    Case paletteAlpha{"palette with tRNS", layout(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}),
                      PixelFormat::RGBA8888,
                      premultiplied({10, 20, 30, 0, 40, 50, 60, 128, 200, 100, 0, 255}), true};
    paletteAlpha.layout.palette = {10, 20, 30, 40, 50, 60, 200, 100, 0};
    paletteAlpha.layout.trns = {0, 128};  // the third entry stays opaque
    cases.push_back(paletteAlpha);

    // 0x10 holds index 1 and then index 0, high nibble first, so the second palette entry comes
    // out before the first.
    Case packedPalette{"4-bit palette",
                       layout(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}),
                       PixelFormat::RGB888,
                       {7, 8, 9, 1, 2, 3},
                       false};
    packedPalette.layout.palette = {1, 2, 3, 7, 8, 9};
    cases.push_back(packedPalette);

    // For gray images tRNS names one gray value that is transparent: 5 gets alpha 0 while 9 gets
    // 255. The transparent pixel keeps its gray value because this format isn't premultiplied.
    Case grayKey{"gray with tRNS",
                 layout(2, 1, PNG_COLOR_TYPE_GRAY, 8, {5, 9}),
                 PixelFormat::AI88,
                 {5, 0, 9, 255},
                 false};
    grayKey.layout.trns = {5};
    cases.push_back(grayKey);

    for (const Case& c : cases) {
        ImageHolder image;
        // The case name goes with every check, since the loop gives no other hint of which entry
        // failed.
        ASSERT_TRUE(decode(image, test::encodePNG(c.layout))) << c.what;
        EXPECT_EQ(image->getRenderFormat(), c.format) << c.what;
        EXPECT_EQ(pixelsOf(image.image), c.pixels) << c.what;
        EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied) << c.what;
    }
}

// ---------------------------------------------------------------- JPEG, TIFF, WebP

std::vector<uint8_t> fourQuadrants(int size, int channels) {
    // Four flat colours, one to a quadrant. At size 16 a quadrant is 8 x 8 pixels, the size of a
    // JPEG block, so no full-resolution block holds an edge and the loss stays small enough for
    // tight tolerances.
    const uint8_t colors[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {128, 128, 128}};
    std::vector<uint8_t> p(static_cast<size_t>(size) * size * channels);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The two comparisons count as 0 or 1 and select the quadrant: in a 16 x 16 picture, x
            // = 9 and y = 3 give 0 * 2 + 1 = 1, the green one.
            const uint8_t* c = colors[(y >= size / 2) * 2 + (x >= size / 2)];
            // A single-channel picture takes the first component as its gray: 250, 10, 10 and 128.
            for (int k = 0; k < channels; ++k) p[(y * size + x) * channels + k] = channels == 1 ? c[0] : c[k];
        }
    }
    return p;
}

// The calls build on one another, since a successful seek moves the offset that the next SEEK_CUR
// starts from. Negative distances arrive as wrapped unsigned 64-bit values: -5 is 2^64 - 5, and
// added to 15 it must come back to 10.
TEST(ImageTIFF, SeekFollowsPOSIX) {
    imagereaders::TiffMemorySource source{};
    source.size = 100;
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, 10, SEEK_SET), 10u);
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, 5, SEEK_CUR), 15u);
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, static_cast<uint64_t>(-5), SEEK_CUR), 10u);
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, 0, SEEK_END), 100u);
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, static_cast<uint64_t>(-8), SEEK_END), 92u);
    // 101 bytes before the end of a 100-byte source lies before its start, so the seek returns -1.
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, static_cast<uint64_t>(-101), SEEK_END),
              static_cast<uint64_t>(-1));
    // The failed seek left the offset where the one before it had put it, at 100 - 8 = 92.
    EXPECT_EQ(source.offset, 92u);
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, static_cast<uint64_t>(-1), SEEK_SET),
              static_cast<uint64_t>(-1));
    // A position beyond the end is accepted, as in POSIX; only one before the start is refused.
    EXPECT_EQ(imagereaders::tiffMemorySeek(&source, 200, SEEK_SET), 200u);
}

TEST(ImageJPEG, ColourAndGray) {
    const std::vector<uint8_t> rgb = fourQuadrants(16, 3);
    ImageHolder colour;
    ASSERT_TRUE(decode(colour, test::encodeJPEG(16, 16, 3, rgb)));
    EXPECT_EQ(colour->getFileType(), Format::JPG);
    EXPECT_EQ(colour->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(colour->hasPremultipliedAlpha());
    // The tolerance allows for JPEG loss. Gray is held to 2 below, as it goes through no colour
    // conversion.
    expectNear(pixelsOf(colour.image), rgb, 4, "colour JPEG");

    const std::vector<uint8_t> gray = fourQuadrants(16, 1);
    ImageHolder mono;
    ASSERT_TRUE(decode(mono, test::encodeJPEG(16, 16, 1, gray)));
    EXPECT_EQ(mono->getRenderFormat(), PixelFormat::I8);
    expectNear(pixelsOf(mono.image), gray, 2, "gray JPEG");
}

// The address space of this process, in bytes.
size_t addressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is in kB after some blanks: stoull skips the blanks and stops at the unit, and
        // 1024 turns the number into bytes.
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Decodes the file in a child process whose address space may grow by `room` bytes at most. The
// child's exit status: 0 when the decode was refused with one line holding `line`, 1 when it was
// refused otherwise, 2 when it gave a picture; anything else when the room ran out.
int decodeWithin(const Bytes& file, size_t room, const std::string& line) {
    // The limit is set in a child because it holds for a whole process and would otherwise bind
    // the tests that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        // RLIMIT_AS counts the entire address space, so what the child already has mapped is added
        // to the room. Just the soft limit is lowered; the call fails if the hard limit is already
        // finite and the process may not raise it, which gives status 3.
        const rlimit limit{addressSpace() + room, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        test::LogCapture log;
        ImageHolder image;
        // _exit is used throughout the child so that it neither returns into the test runner nor
        // runs the exit handlers and stream flushes copied from the parent.
        if (decode(image, file)) ::_exit(2);
        ::_exit(log.count() == 1 && log.first().find(line) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    // Death by a signal becomes 128 plus its number, as in a shell: an abort, signal 6, gives 134.
    // Together with -1 for a failed fork or wait, none of the failures can be mistaken for the
    // expected 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A JPEG whose frame header declares more rows than its scan data holds: the data stops at the end
// marker, and libjpeg says so with its premature-end-of-data-segment warning rather than its
// end-of-file one. Refused as a cut file is, and without a buffer for the rows that are not there.
TEST(ImageJPEG, ScanDataThatStopsBeforeTheLastRowIsRefused) {
    const std::vector<uint8_t> rgb = fourQuadrants(64, 3);
    const Bytes whole = test::encodeJPEG(64, 64, 3, rgb, 90);
    // FF C0 opens the baseline frame header. After the two marker bytes come a two-byte length and
    // one byte of precision, so the height sits at offset 5 and the width at offset 7, both
    // big-endian.
    const size_t sof = whole.find("\xFF\xC0");
    const size_t sos = whole.find("\xFF\xDA");
    ASSERT_NE(sof, std::string::npos);
    ASSERT_NE(sos, std::string::npos);
    // Patches a fresh copy each time, so the cases don't build on each other and whole stays
    // usable for the last check.
    auto declared = [&](uint16_t width, uint16_t height) {
        Bytes patched = whole;
        test::putBE16(patched, sof + 5, height);
        test::putBE16(patched, sof + 7, width);
        return patched;
    };
    // The sizes go from far too large to barely wrong: 72 rows ask for just one more row of 8 x 8
    // blocks than the 64 that are stored. The last case keeps the true size and cuts the file
    // halfway between the scan marker and its end.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"16384 x 16384", declared(16384, 16384)},
        {"64 x 16384", declared(64, 16384)},
        {"64 x 72", declared(64, 72)},
        {"cut in its scan data", whole.substr(0, (sos + whole.size()) / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageHolder image;
        test::LogCapture log;
        // The capture is made before the decode so that the single line checked below can only
        // come from it.
        EXPECT_FALSE(decode(image, c.file));
        EXPECT_EQ(image->getData(), nullptr);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_NE(log.first().find("JPEG data is truncated"), std::string::npos) << log.first();
    }
    // 16384 x 16384 RGB pixels would take 768 MiB.
    EXPECT_EQ(decodeWithin(cases[0].file, 256u << 20, "JPEG data is truncated"), 0);

    // The unpatched file must still decode, which shows that the refusals above come from the
    // patches and not from the encoder's output.
    ImageHolder image;
    ASSERT_TRUE(decode(image, whole));
    EXPECT_EQ(image->getWidth(), 64);
    EXPECT_EQ(image->getHeight(), 64);
    expectNear(pixelsOf(image.image), rgb, 8, "whole JPEG");
}

TEST(ImageTIFF, RGBAComesOutPremultipliedAndRGBOpaque) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(9, 6);
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::encodeTIFF(9, 6, 4, rgba)));
    EXPECT_EQ(image->getFileType(), Format::TIFF);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    // Allows a difference of one because the premultiplied bytes may be rounded differently from
    // the helper's formula.
    expectNear(pixelsOf(image.image), premultiplied(rgba), 1, "RGBA TIFF");

    // Drops each fourth byte to get the RGB picture. It comes back as four channels with alpha
    // 255, and with nothing to multiply it has to match exactly.
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    ImageHolder opaque;
    ASSERT_TRUE(decode(opaque, test::encodeTIFF(9, 6, 3, rgb)));
    std::vector<uint8_t> expected = rgba;
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_EQ(pixelsOf(opaque.image), expected);
}

// A TIFF stored turned or mirrored (orientations 2 to 8) comes out upright: pixel for pixel, and with
// the width and height, of the same picture stored upright (orientation 1).
TEST(ImageTIFF, EveryOrientationComesOutUpright) {
    constexpr int W = 7, H = 4;
    std::vector<uint8_t> upright(W * H * 4);
    // Alpha falls by 4 per pixel, from 252 for the first to 144 for the last of the 28, so no two
    // pixels are equal and a misplaced one can't go unnoticed.
    for (size_t i = 0; i < upright.size(); ++i) upright[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 - i : i * 3);
    // Where upright pixel (x, y) lies in the file: stored row r, column c.
    auto storedAt = [](int orientation, int x, int y, int& r, int& c) {
        // Orientations 5 to 8 swap the axes: a stored row is an upright column. For orientation 6
        // the first stored row is the right side, so upright pixel (0, 0) has along = 6 and down =
        // 0 and lies in row 6, column 0. For orientation 3, a half turn, it lies in row 3, column
        // 6.
        const bool rowsAreColumns = orientation >= 5;
        const bool rightFirst = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
        const bool bottomFirst = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
        const int along = rightFirst ? W - 1 - x : x;  // x counted from the first stored side
        const int down = bottomFirst ? H - 1 - y : y;
        r = rowsAreColumns ? along : down;
        c = rowsAreColumns ? down : along;
    };
    // The turned files are compared with this decoded picture instead of the computed one, so
    // rounding drops out and the match can be exact.
    ImageHolder reference;
    ASSERT_TRUE(decode(reference, test::encodeTIFF(W, H, 4, upright, 1)));
    expectNear(pixelsOf(reference.image), premultiplied(upright), 1, "upright TIFF");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        // With swapped axes the stored picture is 4 wide, and W * H / storedWidth gives its
        // height, 28 / 4 = 7.
        const int storedWidth = orientation >= 5 ? H : W;
        std::vector<uint8_t> stored(upright.size());
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                int r = 0, c = 0;
                storedAt(orientation, x, y, r, c);
                std::memcpy(&stored[(r * storedWidth + c) * 4], &upright[(y * W + x) * 4], 4);
            }
        }
        ImageHolder image;
        ASSERT_TRUE(decode(image, test::encodeTIFF(storedWidth, W * H / storedWidth, 4, stored, orientation)));
        // The size must be the upright 7 x 4 for each orientation, not the stored 4 x 7.
        EXPECT_EQ(image->getWidth(), W);
        EXPECT_EQ(image->getHeight(), H);
        EXPECT_EQ(image->getDataLen(), W * H * 4);
        EXPECT_EQ(pixelsOf(image.image), pixelsOf(reference.image));
    }
}

// WebP pixels keep straight alpha, unlike those from PNG and TIFF, so the lossless result is
// compared with the untouched input.
TEST(ImageWebP, LosslessLossyAndAlpha) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(12, 10);
    ImageHolder lossless;
    ASSERT_TRUE(decode(lossless, test::encodeWebPLossless(12, 10, rgba)));
    EXPECT_EQ(lossless->getFileType(), Format::WEBP);
    EXPECT_EQ(lossless->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(lossless->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(lossless.image), rgba);

    // One flat opaque colour leaves lossy coding little to get wrong, so a small tolerance will
    // do.
    std::vector<uint8_t> flat(16 * 16 * 4);
    for (size_t i = 0; i < flat.size(); i += 4)
        flat[i] = 200, flat[i + 1] = 100, flat[i + 2] = 50, flat[i + 3] = 255;
    ImageHolder lossy;
    ASSERT_TRUE(decode(lossy, test::encodeWebPLossy(16, 16, flat, 100)));
    expectNear(pixelsOf(lossy.image), flat, 6, "lossy WebP");

    std::vector<uint8_t> translucent = flat;
    // i / 4 is the pixel's index and % 16 its column, so the left eight columns get alpha 64 and
    // the rest stay opaque.
    for (size_t i = 3; i < translucent.size(); i += 4) translucent[i] = (i / 4) % 16 < 8 ? 64 : 255;
    ImageHolder alpha;
    ASSERT_TRUE(decode(alpha, test::encodeWebPLossy(16, 16, translucent, 100)));
    // Just the alpha bytes are compared, and exactly: the lossy coding may shift the colours but
    // not the alpha.
    const std::vector<uint8_t> out = pixelsOf(alpha.image);
    for (size_t i = 3; i < out.size(); i += 4)
        ASSERT_EQ(out[i], translucent[i]) << "alpha of pixel " << i / 4;
}

// ---------------------------------------------------------------- raw pixels

TEST(ImagePixels, RequiresTheWholeLength) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(3, 2);
    ImageHolder image;
    test::LogCapture log;
    EXPECT_FALSE(image->initWithPixels(rgba.data(), 23, 3, 2, 8));
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_FALSE(image->initWithPixels(rgba.data(), 24, 0, 2, 8));
    EXPECT_FALSE(image->initWithPixels(rgba.data(), 24, 3, -2, 8));
    // The last argument says that the pixels are already premultiplied: the flag is taken over and
    // the bytes stay as they are.
    ASSERT_TRUE(image->initWithPixels(rgba.data(), 24, 3, 2, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getDataLen(), 24);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(image.image), rgba);
}

// ---------------------------------------------------------------- PVR

Bytes rgbaLevel(int w, int h, uint8_t seed) {
    // Bytes count up from the seed and wrap after 255, so the first byte of a level tells which
    // level it is.
    Bytes b(static_cast<size_t>(w) * h * 4, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(seed + i);
    return b;
}

TEST(ImagePVR, Version2LevelsUseWholePixelsOutsidePVRTC) {
    test::ScopedGPUSupport support(noOptionalSupport());
    // 2 x 2 and 1 x 1: 16 + 4 bytes (not padded to 2 x 2 blocks).
    const Bytes file = test::makePVR2(0x12, 2, 2, rgbaLevel(2, 2, 0) + rgbaLevel(1, 1, 100));
    ImageHolder image;
    ASSERT_TRUE(decode(image, file));
    EXPECT_EQ(image->getFileType(), Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    // The levels lie one after another: the 2 x 2 level takes bytes 0 to 15, and the next starts
    // at byte 16 with its seed, 100.
    EXPECT_EQ(image->getMipmaps()[0].len, 16);
    EXPECT_EQ(image->getMipmaps()[1].len, 4);
    EXPECT_EQ(image->getMipmaps()[1].address[0], 100);
    EXPECT_EQ(image->getDataLen(), 20);
    EXPECT_FALSE(image->isCompressed());
}

// The file itself is the same in both decodes; the static setting alone decides the flag.
TEST(ImagePVR, Version2PremultipliedFlagIsProcessWide) {
    const Bytes file = test::makePVR2(0x12, 1, 1, rgbaLevel(1, 1, 0));
    ImageHolder a;
    ASSERT_TRUE(decode(a, file));
    EXPECT_FALSE(a->hasPremultipliedAlpha());
    Image::setPVRPremultipliedAlpha(true);
    ImageHolder b;
    ASSERT_TRUE(decode(b, file));
    EXPECT_TRUE(b->hasPremultipliedAlpha());
    // The setting outlives this test, so it goes back to false for the tests that run after it.
    Image::setPVRPremultipliedAlpha(false);
}

TEST(ImagePVR, Version2NonPowerOfTwo) {
    const Bytes rgba = test::makePVR2(0x12, 3, 2, rgbaLevel(3, 2, 0));
    {
        // The braces end this support setting before the next one is made, so the two don't
        // overlap.
        test::ScopedGPUSupport support(noOptionalSupport());
        ImageHolder image;
        EXPECT_FALSE(decode(image, rgba));
    }
    GPUTextureSupport npot;
    npot.npot = true;
    test::ScopedGPUSupport support(npot);
    ImageHolder image;
    EXPECT_TRUE(decode(image, rgba));
    // PVRTC data must be a power of two even on a GPU that takes other sizes.
    ImageHolder pvrtc;
    // 12 x 8 pixels take 3 x 2 blocks of 8 bytes, and that is just what the file holds, so the
    // refusal is due to the width of 12 and not to missing data.
    EXPECT_FALSE(decode(pvrtc, test::makePVR2(0x19, 12, 8, Bytes(3 * 2 * 8, '\0'))));
}

TEST(ImagePVR, PVRTCDecodedInSoftwareOrKeptForTheGPU) {
    // 8 x 8 at 4 bpp: 2 x 2 blocks; the 4 x 4 and smaller levels still take 2 x 2 blocks each.
    const Bytes level(32, '\x5A');
    // Four levels of 32 bytes for the sizes 8, 4, 2 and 1.
    const Bytes file = test::makePVR2(0x19, 8, 8, level + level + level + level);
    {
        test::ScopedGPUSupport support(noOptionalSupport());
        ImageHolder image;
        ASSERT_TRUE(decode(image, file));
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 4);
        EXPECT_EQ(image->getMipmaps()[0].len, 8 * 8 * 4);
        EXPECT_EQ(image->getMipmaps()[3].len, 4);
        EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
        // After software decoding the length is that of the first level, 8 * 8 * 4 = 256, although
        // the mipmap table describes all four.
        EXPECT_EQ(image->getDataLen(), 256);
        EXPECT_FALSE(image->isCompressed());
    }
    // With PVRTC support the blocks are kept as they are: each level stays 32 bytes long, and the
    // third starts at 2 * 32 = 64 within the data.
    GPUTextureSupport gpu;
    gpu.pvrtc = true;
    test::ScopedGPUSupport support(gpu);
    ImageHolder image;
    ASSERT_TRUE(decode(image, file));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_TRUE(image->isCompressed());
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getMipmaps()[2].len, 32);
    EXPECT_EQ(image->getMipmaps()[2].address, image->getData() + 64);
}

TEST(ImagePVR, Version2StopsAtSixteenLevels) {
    // 20 levels' worth of 1 x 1 RGBA pixels.
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::makePVR2(0x12, 1, 1, rgbaLevel(20, 1, 0))));
    // The file has data for 20 levels of 4 bytes, yet the count stops at the size of the mipmap
    // table, so further data can't write past it.
    EXPECT_EQ(image->getNumberOfMipmaps(), Image::kMaxMipmaps);
}

TEST(ImagePVR, Version2BGRANeedsSupport) {
    const Bytes file = test::makePVR2(0x1A, 1, 1, rgbaLevel(1, 1, 0));
    ImageHolder refused;
    // This decode runs before the test installs BGRA support, and the same bytes are accepted once
    // it is there.
    EXPECT_FALSE(decode(refused, file));
    GPUTextureSupport gpu;
    gpu.bgra8888 = true;
    test::ScopedGPUSupport support(gpu);
    ImageHolder image;
    ASSERT_TRUE(decode(image, file));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::BGRA8888);
}

TEST(ImagePVR, Version3FormatsFlagsAndMetadata) {
    const Bytes pixels = rgbaLevel(2, 2, 7);
    const uint64_t rgba8888 = test::pvr3Channels("rgba", 8, 8, 8, 8);
    ImageHolder straight;
    // The 8 metadata bytes stand between the header and the pixels. If they weren't skipped, the
    // picture would begin with the letter m and the exact comparison below would fail.
    ASSERT_TRUE(decode(straight, test::makePVR3(rgba8888, 2, 2, 1, pixels, 0, Bytes(8, 'm'))));
    EXPECT_FALSE(straight->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(straight.image), std::vector<uint8_t>(pixels.begin(), pixels.end()));

    ImageHolder premultipliedImage;
    // The last argument is the header's flags field; in version 3 the file itself says that it is
    // premultiplied, by the value 2.
    ASSERT_TRUE(decode(premultipliedImage, test::makePVR3(rgba8888, 2, 2, 1, pixels, 2)));
    EXPECT_TRUE(premultipliedImage->hasPremultipliedAlpha());

    // Each file is 4 x 2 with two levels, so the second is 2 x 1 and takes 2 * bytesPerPixel. For
    // RGB888 that makes 24 + 6 = 30 bytes in all.
    struct Case {
        uint64_t code;
        int bytesPerPixel;
        PixelFormat format;
    } cases[] = {
        {test::pvr3Channels("rgba", 4, 4, 4, 4), 2, PixelFormat::RGBA4444},
        {test::pvr3Channels("rgba", 5, 5, 5, 1), 2, PixelFormat::RGB5A1},
        {test::pvr3Channels("rgb", 5, 6, 5), 2, PixelFormat::RGB565},
        {test::pvr3Channels("rgb", 8, 8, 8), 3, PixelFormat::RGB888},
        {test::pvr3Channels("a", 8), 1, PixelFormat::A8},
        {test::pvr3Channels("l", 8), 1, PixelFormat::I8},
        {test::pvr3Channels("la", 8, 8), 2, PixelFormat::AI88},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        ASSERT_TRUE(decode(image, test::makePVR3(c.code, 4, 2, 2,
                                                 Bytes(4 * 2 * c.bytesPerPixel + 2 * c.bytesPerPixel, 'x'))))
            << static_cast<int>(c.format);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getMipmaps()[1].len, 2 * c.bytesPerPixel);
    }
}

TEST(ImagePVR, Version3ETC1IsDecodedWithWholeBlocks) {
    // 6 x 6 holds 2 x 2 blocks; its 3 x 3 and 1 x 1 levels one block each.
    Bytes blocks;
    // Partly covered blocks are stored whole: 6 pixels a side round up to two blocks, giving 4,
    // then 1 and 1 for the smaller levels.
    for (int i = 0; i < 4 + 1 + 1; ++i)
        blocks += test::etc1IndividualBlock(15, 0, 0, 15, 0, 0, 0, 0, false, 0, 0);
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::makePVR3(6, 6, 6, 3, blocks)));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    // The decoded sizes count real pixels and not the padded blocks: 108 bytes for 6 x 6, where
    // two whole blocks a side would give 8 * 8 * 3 = 192.
    EXPECT_EQ(image->getMipmaps()[0].len, 6 * 6 * 3);
    EXPECT_EQ(image->getMipmaps()[1].len, 3 * 3 * 3);
    EXPECT_EQ(image->getMipmaps()[2].len, 3);
    // The 4-bit red of 15 widens to 15 * 17 = 255.
    EXPECT_EQ(image->getMipmaps()[2].address[0], 255);
}

TEST(ImagePVR, Version3PVRTC2Decoded) {
    // 16 x 8 at 2 bpp: 2 x 2 blocks of 8 x 4.
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::makePVR3(1, 16, 8, 1, Bytes(32, '\0'))));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getDataLen(), 16 * 8 * 4);
}

// ---------------------------------------------------------------- DDS

TEST(ImageDDS, DXT5MipChain) {
    Bytes blocks;
    // An 8 x 8 picture takes four blocks, and its 4, 2 and 1 pixel levels one each.
    for (int i = 0; i < 4 + 1 + 1 + 1; ++i) {
        // The 8 alpha bytes begin with the two end values, both 0x80. The index bits after them
        // are zero and pick the first, so every pixel gets alpha 128. The colour 0xF800 has all
        // five red bits set and nothing else.
        Bytes alpha(8, '\0');
        alpha[0] = static_cast<char>(0x80);
        alpha[1] = static_cast<char>(0x80);
        blocks += alpha + test::dxtColorBlock(0xF800, 0xF800, 0);
    }
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::makeDDS("DXT5", 8, 8, 4, blocks)));
    EXPECT_EQ(image->getFileType(), Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    // The whole chain counts: 256 + 64 + 16 + 4.
    EXPECT_EQ(image->getDataLen(), 340);
    const int lengths[4] = {256, 64, 16, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(image->getMipmaps()[i].len, lengths[i]);
    const unsigned char* last = image->getMipmaps()[3].address;
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{255, 0, 0, 128}));
}

TEST(ImageDDS, MipCountsAreBoundedByTheChain) {
    ImageHolder image;
    // A mip count of 0 is read as one level.
    ASSERT_TRUE(decode(image, test::makeDDS("DXT1", 4, 4, 0, test::dxtColorBlock(0, 0, 0))));
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    ImageHolder many;
    // The count of 100 is cut to the three levels that exist before the size reaches 1 x 1. Each
    // of them fits in one 8-byte block, hence 8 * 3 bytes.
    ASSERT_TRUE(decode(many, test::makeDDS("DXT1", 4, 2, 100, Bytes(8 * 3, '\0'))));
    EXPECT_EQ(many->getNumberOfMipmaps(), 3);  // 4 x 2, 2 x 1, 1 x 1
}

// ---------------------------------------------------------------- KTX

TEST(ImageKTX, ATCLevelsAreDecoded) {
    const std::vector<Bytes> levels = {Bytes(16 * 4, '\0'), Bytes(16, '\0'), Bytes(16, '\0'),
                                       Bytes(16, '\0')};
    ImageHolder image;
    // The 12 key-value bytes come ahead of the levels and have to be stepped over.
    ASSERT_TRUE(decode(image, test::makeKTX(0x87EE, 8, 8, levels, 4, Bytes(12, 'k'))));
    EXPECT_EQ(image->getFileType(), Format::ATITC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getDataLen(), 340);

    // One ATC RGB block of pure c0 = the low five bits set.
    ImageHolder rgb;
    // The five bits hold 31 and are widened by a plain shift, 31 * 8 = 248; repeating the top bits
    // would have given 255. The level count of 0 in the header is taken as one.
    ASSERT_TRUE(decode(rgb, test::makeKTX(0x8C92, 4, 4, {test::dxtColorBlock(0x001F, 0x001F, 0)}, 0)));
    EXPECT_EQ(rgb->getNumberOfMipmaps(), 1);
    EXPECT_EQ(rgb->getData()[0], 248);
    EXPECT_EQ(rgb->getData()[3], 255);
    EXPECT_TRUE(rgb->hasPremultipliedAlpha());
}

// ---------------------------------------------------------------- PKM

TEST(ImagePKM, DecodesToRGB888) {
    // 10 x 6 pixels take 3 x 2 blocks, and block i has i as its 4-bit red, so a pixel tells which
    // block it was read from.
    Bytes blocks;
    for (int i = 0; i < 6; ++i) blocks += test::etc1IndividualBlock(i, 0, 0, i, 0, 0, 0, 0, false, 0, 0);
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::makePKM(10, 6, blocks)));
    EXPECT_EQ(image->getFileType(), Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image->getDataLen(), 10 * 6 * 3);
    // Pixel (9, 5) is in block column 9 / 4 = 2 and row 5 / 4 = 1, which is block 1 * 3 + 2 = 5.
    // Its red is 5 widened by 17, plus the modifier 2, so 87.
    EXPECT_EQ(image->getData()[(5 * 10 + 9) * 3], 5 * 17 + 2);  // block (2, 1)
}

// ---------------------------------------------------------------- TGA

TEST(ImageTGA, DepthsBecomeFormats) {
    ImageHolder rgb;
    // TGA stores blue first, so the bytes 1 2 3 come out as 3 2 1.
    ASSERT_TRUE(decode(rgb, test::makeTGA(2, 1, 1, 24, 0, "\x01\x02\x03")));
    EXPECT_EQ(rgb->getFileType(), Format::TGA);
    EXPECT_EQ(rgb->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(rgb->hasPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(rgb.image), (std::vector<uint8_t>{3, 2, 1}));

    ImageHolder rgba;
    // Type 10 is run-length coded. The packet byte 0x81 has the top bit set for a run and 1 in the
    // low bits, meaning two pixels, so one stored BGRA value fills both. Alpha 128 is kept and the
    // colours aren't multiplied by it.
    ASSERT_TRUE(decode(rgba, test::makeTGA(10, 2, 1, 32, 8, "\x81\x01\x02\x03\x80")));
    EXPECT_EQ(rgba->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pixelsOf(rgba.image), (std::vector<uint8_t>{3, 2, 1, 128, 3, 2, 1, 128}));

    ImageHolder gray;
    ASSERT_TRUE(decode(gray, test::makeTGA(3, 2, 1, 8, 0, "\x10\x20")));
    EXPECT_EQ(gray->getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(gray->getDataLen(), 2);

    ImageHolder grayAlpha;
    // The two bytes are enough for one 16-bit gray pixel, so it is the depth that is refused.
    EXPECT_FALSE(decode(grayAlpha, test::makeTGA(3, 1, 1, 16, 0, Bytes(2, '\0'))));
}

TEST(ImageTGA, SixteenBitPixelsBecomeRGBA) {
    // A1R5G5B5: red with the alpha bit, then green without it.
    Bytes pixels(4, '\0');
    // Five bits at 31 widen to 255. The first pixel is red in bits 10 to 14 with the alpha bit
    // above them, the second green in bits 5 to 9 with that bit clear, so it comes out with alpha
    // 0.
    test::putLE16(pixels, 0, 0x8000 | (31 << 10));
    test::putLE16(pixels, 2, 31 << 5);
    ImageHolder alpha;
    // The low four bits of the descriptor give the number of attribute bits: 1 in 0x21 and 0 in
    // 0x20, with the other bits equal in both.
    ASSERT_TRUE(decode(alpha, test::makeTGA(2, 2, 1, 16, 0x21, pixels)));
    EXPECT_EQ(alpha->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(pixelsOf(alpha.image), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 0}));
    // Without attribute bits the top bit means nothing: opaque.
    ImageHolder opaque;
    ASSERT_TRUE(decode(opaque, test::makeTGA(2, 2, 1, 16, 0x20, pixels)));
    // Byte 7 is the alpha of the second pixel, the one whose top bit is clear.
    EXPECT_EQ(pixelsOf(opaque.image)[7], 255);
}

// ---------------------------------------------------------------- wrapped files

Bytes gzipped(const Bytes& data) {
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own. The output
    // buffer is sized from deflateBound with some spare, so one call with Z_FINISH can write
    // everything, and total_out then gives the real length.
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes emz(const Bytes& data) {
    // size is both input and output for compress: the room in the buffer going in, the bytes
    // written coming out.
    uLongf size = compressBound(data.size());
    Bytes body(size, '\0');
    compress(reinterpret_cast<Bytef*>(&body[0]), &size, bytesOf(data), data.size());
    body.resize(size);
    Bytes header("EMZ!", 4);
    header += Bytes(8, '\0');
    header += Bytes(4, '\0');
    // The unpacked length goes into bytes 12 to 15, big-endian: 68 bytes give 00 00 00 44. It is
    // the last field of the 16-byte header, and the compressed data follows.
    for (int i = 0; i < 4; ++i) header[12 + i] = static_cast<char>(data.size() >> (24 - 8 * i));
    return header + body;
}

TEST(ImageWrapped, GzipAndEMZUnwrapBeforeDetection) {
    const std::vector<uint8_t> rgba = test::gradientRGBA(6, 4);
    const Bytes png = test::encodePNGPixels(6, 4, 4, rgba);
    ImageHolder gz;
    ASSERT_TRUE(decode(gz, gzipped(png)));
    EXPECT_EQ(gz->getFileType(), Format::PNG);
    EXPECT_EQ(pixelsOf(gz.image), premultiplied(rgba));

    const Bytes pvr = test::makePVR2(0x12, 2, 2, rgbaLevel(2, 2, 3));
    ImageHolder packed;
    ASSERT_TRUE(decode(packed, emz(pvr)));
    EXPECT_EQ(packed->getFileType(), Format::PVR);
    // The first pixel byte is the seed 3, so the level was found at the right place after
    // unpacking.
    EXPECT_EQ(packed->getData()[0], 3);

    ImageHolder broken;
    // 20 bytes hold the 10-byte gzip header and the start of the compressed data, so unpacking
    // begins but can't finish.
    EXPECT_FALSE(decode(broken, gzipped(png).substr(0, 20)));
    EXPECT_EQ(broken->getData(), nullptr);
}

// ---------------------------------------------------------------- bad input

struct BadFile {
    std::string what;
    Bytes bytes;
};

std::vector<BadFile> truncations(const std::string& name, const Bytes& file, std::vector<size_t> cuts) {
    std::vector<BadFile> out;
    for (size_t cut : cuts) {
        // Cuts at or past the end are dropped, since they would give a whole file that decodes.
        // That lets callers list fixed offsets without knowing how long the encoder's output is.
        if (cut < file.size()) out.push_back({name + " cut at " + std::to_string(cut), file.substr(0, cut)});
    }
    return out;
}

// The IHDR chunk's CRC after its fields were changed, so that libpng reads the lying values.
void fixHeaderCRC(Bytes& png) {
    // The CRC covers the chunk type and its 13 data bytes, 17 in all, starting at byte 12 after
    // the signature and the length field. It is stored big-endian right behind them, at 12 + 17 =
    // 29.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytesOf(png) + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
}

// Builds the damaged files, most of them from a valid one with a single thing wrong, so that each
// reaches a different check. The text beside each file is printed when a check on it fails.
std::vector<BadFile> malformedFiles() {
    std::vector<BadFile> files;
    auto add = [&](const std::vector<BadFile>& more) { files.insert(files.end(), more.begin(), more.end()); };
    const std::vector<uint8_t> rgba = test::gradientRGBA(16, 16);

    // PNG: signature, IHDR fields, IDAT, the end.
    const Bytes png = test::encodePNGPixels(16, 16, 4, rgba);
    // The cuts start at 9, the shortest length still detected as PNG, and walk through the header
    // fields. Taking 12 bytes off the end removes exactly the closing IEND chunk.
    add(truncations("PNG", png,
                    {9, 12, 16, 20, 24, 25, 29, 33, 40, png.size() / 2, png.size() - 12, png.size() - 1}));
    Bytes pngZero = png;
    // The width is big-endian in the file, but zero has the same bytes in either order.
    test::putLE32(pngZero, 16, 0);
    fixHeaderCRC(pngZero);
    files.push_back({"PNG with zero width", pngZero});
    Bytes pngHuge = png;
    pngHuge.replace(16, 4, std::string("\x00\x01\x00\x00", 4));  // 65536 wide, big-endian
    fixHeaderCRC(pngHuge);
    files.push_back({"PNG wider than a texture", pngHuge});
    Bytes pngCRC = png;
    // Flips four bits in the middle of the file and leaves the chunk's CRC alone.
    pngCRC[png.size() / 2] ^= 0x55;
    files.push_back({"PNG with a damaged IDAT", pngCRC});

    std::vector<uint8_t> rgb(16 * 16 * 3, 90);
    const Bytes jpg = test::encodeJPEG(16, 16, 3, rgb);
    add(truncations("JPEG", jpg, {5, 20, 100, jpg.size() / 2}));
    Bytes jpgHuge = test::encodeJPEG(16, 16, 3, rgb);
    const size_t sof = jpgHuge.find("\xFF\xC0");
    jpgHuge[sof + 7] = '\x7F';  // width 0x7F10
    files.push_back({"JPEG wider than a texture", jpgHuge});

    const Bytes tiff = test::encodeTIFF(16, 16, 4, rgba);
    add(truncations("TIFF", tiff, {5, 8, 12, tiff.size() / 2, tiff.size() - 4}));

    const Bytes webp = test::encodeWebPLossless(16, 16, rgba);
    // 13 bytes is the shortest length detected as WebP, so each cut gets as far as the WebP
    // decoder.
    add(truncations("WebP", webp, {13, 20, 30, webp.size() / 2, webp.size() - 1}));
    Bytes webpMagic = webp;
    // Byte 12 is the first letter of the chunk name that follows the 12-byte RIFF header.
    webpMagic[12] = 'X';
    files.push_back({"WebP with a wrong chunk", webpMagic});

    // PVR 2: every header field lying.
    const Bytes pvr2 = test::makePVR2(0x12, 2, 2, rgbaLevel(2, 2, 0));
    // A scratch copy: each line below first copies the valid file afresh, then changes one field
    // and adds the result, so no damage carries over to the next.
    Bytes p;
    p = pvr2, test::putLE32(p, 8, 0), files.push_back({"PVR2 zero width", p});
    p = pvr2, test::putLE32(p, 4, 1u << 20), files.push_back({"PVR2 huge height", p});
    p = pvr2, test::putLE32(p, 16, 0x77), files.push_back({"PVR2 unknown pixel type", p});
    p = pvr2, test::putLE32(p, 20, 1000), files.push_back({"PVR2 data length past the end", p});
    // Added to the 52-byte header in 32 bits, this length would wrap to 51 and look as if it
    // fitted.
    p = pvr2, test::putLE32(p, 20, 0xFFFFFFFF), files.push_back({"PVR2 data length 4 GiB", p});
    p = pvr2, test::putLE32(p, 20, 0), files.push_back({"PVR2 no data", p});
    // 4 x 4 pixels need 64 bytes and the file has the 16 of a 2 x 2 level.
    files.push_back({"PVR2 short first level", test::makePVR2(0x12, 4, 4, rgbaLevel(2, 2, 0))});
    files.push_back({"PVR2 short PVRTC level", test::makePVR2(0x19, 8, 8, Bytes(31, '\0'))});
    // 8 x 8 at 4 bpp needs 32 bytes per level; the second level is cut short.
    files.push_back({"PVR2 short second PVRTC level", test::makePVR2(0x19, 8, 8, Bytes(40, '\0'))});

    const Bytes pvr3 = test::makePVR3(test::pvr3Channels("rgba", 8, 8, 8, 8), 2, 2, 1, rgbaLevel(2, 2, 0));
    // The whole file is 52 + 16 = 68 bytes, so the cuts leave a header without pixels and then
    // half of them.
    add(truncations("PVR3", pvr3, {52, 60}));
    p = pvr3, test::putLE32(p, 48, 60), files.push_back({"PVR3 metadata past the end", p});
    // In 32 bits 52 + 0xFFFFFFF0 would wrap to 36, a position inside the file.
    p = pvr3, test::putLE32(p, 48, 0xFFFFFFF0), files.push_back({"PVR3 metadata 4 GiB", p});
    p = pvr3, test::putLE32(p, 28, 0), files.push_back({"PVR3 zero width", p});
    p = pvr3, test::putLE32(p, 24, 0x80000000u), files.push_back({"PVR3 huge height", p});
    // A second level of 1 x 1 would need 4 bytes more than the 16 that are there.
    p = pvr3, test::putLE32(p, 44, 2), files.push_back({"PVR3 more levels than data", p});
    // One level more than the mipmap table can hold.
    p = pvr3, test::putLE32(p, 44, 17), files.push_back({"PVR3 17 levels", p});
    p = pvr3, test::putLE64(p, 8, 7), files.push_back({"PVR3 DXT1", p});
    p = pvr3, test::putLE64(p, 8, 0x1234), files.push_back({"PVR3 unknown format", p});
    // The data is complete for 3 x 2 blocks, which leaves the width of 12 as the only thing wrong.
    files.push_back({"PVR3 PVRTC not a power of two", test::makePVR3(3, 12, 8, 1, Bytes(3 * 2 * 8, '\0'))});

    const Bytes dds = test::makeDDS("DXT1", 8, 8, 4, Bytes(8 * 4 + 8 + 8 + 8, '\0'));
    // The cuts at 84, 127 and 128 end before the four-character code, one byte short of the header
    // and right after it; the last one takes a byte from the smallest level.
    add(truncations("DDS", dds, {3, 16, 84, 127, 128, 140, dds.size() - 1}));
    p = dds, std::memcpy(&p[84], "DXT2", 4), files.push_back({"DDS unknown four-character code", p});
    p = dds, test::putLE32(p, 16, 0), files.push_back({"DDS zero width", p});
    p = dds, test::putLE32(p, 12, 70000), files.push_back({"DDS huge height", p});

    const Bytes ktx =
        test::makeKTX(0x8C92, 8, 8, {Bytes(32, '\0'), Bytes(8, '\0'), Bytes(8, '\0'), Bytes(8, '\0')}, 4);
    // The header ends at 64 and is followed by a 4-byte level size, so 67 cuts that field and 70
    // leaves two bytes of the first level.
    add(truncations("KTX", ktx, {4, 30, 40, 63, 64, 67, 70, ktx.size() - 1}));
    p = ktx, test::putLE32(p, 28, 0x1908), files.push_back({"KTX unknown internal format", p});
    p = ktx, test::putLE32(p, 60, 1000), files.push_back({"KTX key-value data past the end", p});
    // In 32 bits 64 + 0xFFFFFFFF would wrap to 63.
    p = ktx, test::putLE32(p, 60, 0xFFFFFFFF), files.push_back({"KTX key-value data 4 GiB", p});
    p = ktx, test::putLE32(p, 36, 0), files.push_back({"KTX zero width", p});
    p = ktx, test::putLE32(p, 40, 1u << 30), files.push_back({"KTX huge height", p});

    const Bytes pkm = test::makePKM(8, 8, Bytes(32, '\0'));
    // The file is 16 + 32 = 48 bytes: the cuts leave the header alone, half a block, and all but
    // the last byte.
    add(truncations("PKM", pkm, {16, 20, 47}));
    files.push_back({"PKM zero size", test::makePKM(0, 0, "")});

    const Bytes tga = test::makeTGA(2, 2, 2, 32, 0, Bytes(16, '\x11'));
    // The header takes 18 bytes and the pixels 16, so 17 cuts the header, 18 leaves no pixels and
    // 33 lacks one byte.
    add(truncations("TGA", tga, {3, 12, 17, 18, 33}));
    files.push_back({"TGA 8-bit true colour", test::makeTGA(2, 1, 1, 8, 0, "\x01")});
    files.push_back({"unknown bytes", "this is not a picture at all"});
    return files;
}

TEST(ImageBadInput, EveryMalformedFileFailsWithOneLogLineNamingIt) {
    test::TempDir dir;
    int index = 0;
    for (const BadFile& bad : malformedFiles()) {
        // Each file gets a path of its own, so a log line can be matched to the file it is about.
        const std::string path = dir.write("bad" + std::to_string(index++) + ".img", bad.bytes);
        ImageHolder image;
        test::LogCapture log;
        EXPECT_FALSE(image->initWithFileOffMainThread(path)) << bad.what;
        EXPECT_EQ(image->getData(), nullptr) << bad.what;
        EXPECT_EQ(image->getDataLen(), 0) << bad.what;
        EXPECT_EQ(image->getNumberOfMipmaps(), 0) << bad.what;
        int naming = 0;
        // Counts the lines that contain the path, adding 1 for each. Other lines may be logged as
        // well, but exactly one has to name the file.
        for (const std::string& line : log.all()) naming += line.find(path) != std::string::npos;
        EXPECT_EQ(naming, 1) << bad.what;
    }
}

TEST(ImageBadInput, MissingFile) {
    ImageHolder image;
    test::LogCapture log;
    EXPECT_FALSE(image->initWithFileOffMainThread("/nonexistent/picture.png"));
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("/nonexistent/picture.png"), std::string::npos);
}

TEST(ImageBadInput, AFailedDecodeLeavesNoEarlierPixels) {
    ImageHolder image;
    ASSERT_TRUE(decode(image, test::encodePNGPixels(4, 4, 4, test::gradientRGBA(4, 4))));
    // The signature is whole and rubbish follows, so the data is taken for PNG and fails inside
    // the decoder. The 4 x 4 picture from the first decode must be gone by then, size and format
    // included.
    EXPECT_FALSE(decode(image, Bytes("\x89PNG\r\n\x1A\nbroken", 14)));
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::NONE);
}

TEST(ImageFile, ResolvesNamesThroughTheSearchPaths) {
    test::TempDir dir;
    const std::string path =
        dir.write("picture.png", test::encodePNGPixels(2, 2, 4, test::gradientRGBA(2, 2)));
    FileUtils* files = FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    // FileUtils is one object for the process, so the search paths are saved here and put back at
    // the end; otherwise later tests would look in a directory made for this one.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->addSearchPath(dir.path() + "/", true);
    ImageHolder image;
    EXPECT_TRUE(image->initWithFile("picture.png"));
    // The image remembers the full path that the name was resolved to, not the bare name it was
    // given.
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getWidth(), 2);

    ImageHolder missing;
    test::LogCapture log;
    EXPECT_FALSE(missing->initWithFile("no-such-picture.png"));
    ASSERT_EQ(log.count(), 1u);
    // When the name isn't found on the search paths, the one log line still has to give it as the
    // caller wrote it.
    EXPECT_NE(log.first().find("no-such-picture.png"), std::string::npos);
    files->setSearchPaths(saved);
}

TEST(ImageFile, OffMainThreadTakesTheFullPathAsGiven) {
    test::TempDir dir;
    const std::string path =
        dir.write("picture.png", test::encodePNGPixels(2, 2, 4, test::gradientRGBA(2, 2)));
    ImageHolder image;
    // The temporary directory isn't added to the search paths here, so the file can only be found
    // by its full path.
    ASSERT_TRUE(image->initWithFileOffMainThread(path));
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getHeight(), 2);
}

}  // namespace
}  // namespace ember

/*
 * Creates textures from raw pixels, encoded pictures and mipmap chains, and judges them by the
 * colours they draw, by the state they leave in GL, and by counts of GL calls and log messages.
 * The fixture holds one Renderer, one quad and one command: a test draws a texture over the whole
 * surface first and then reads back the centres of the quadrants. Some tests swap in a made-up
 * description of the GPU for a scope, so that refusals can be provoked on whatever machine runs
 * them. The conversion tests use no fixture and hand byte arrays straight to the static pixel
 * converter, checking the bytes, the resulting format and who owns the output buffer.
 */
#include "ember/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/Configuration.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/Renderer.h"
#include "tests/renderer/ImageFixtures.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

namespace ember {
namespace {

using test::Bytes;
using test::colorNear;
using test::GLCallCounter;
using PF = PixelFormat;

// Holds a reference and drops it at the end of the scope.
template <class T>
struct Held {
    T* object;
    // Takes over the reference that comes with new and does not retain, so the single release in
    // the destructor balances the creation.
    explicit Held(T* o) : object(o) {}
    ~Held() {
        // A null object is allowed and simply has nothing to release.
        if (object) object->release();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
};

// Failure is recorded with EXPECT, not ASSERT, because ASSERT returns without a value and so
// compiles only in void functions. A caller therefore gets an image object back even when the
// initialisation failed.
Held<Image> imageFromPixels(int width, int height, const std::vector<uint8_t>& rgba,
                            bool premultiplied = false) {
    Held<Image> image(new Image());
    EXPECT_TRUE(image->initWithPixels(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8,
                                      premultiplied));
    return image;
}

Held<Image> imageFromFile(const Bytes& file) {
    Held<Image> image(new Image());
    EXPECT_TRUE(image->initWithData(test::bytesOf(file), static_cast<ssize_t>(file.size())));
    return image;
}

// Binds the texture with a direct GL call and leaves it bound afterwards, so a test must not rely
// on the earlier binding once it has asked for a parameter.
GLint textureParameter(GLuint name, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

class Texture2DTest : public test::GLTest {
protected:
    // The base class sets up first and is torn down last, so the renderer creates and drops its GL
    // resources while the base's set-up is in force.
    void SetUp() override {
        GLTest::SetUp();
        renderer.reset(new Renderer());
        renderer->prepareGLResources();
        renderer->setDepthTest(false);
    }
    void TearDown() override {
        renderer.reset();
        // The default format is static and outlives the test. Without this line the RGB565 set by
        // one test would carry over to later tests that call initWithImage without a format.
        Texture2D::setDefaultPixelFormat(PF::AUTO);
        GLTest::TearDown();
    }

    // Draws the texture over the whole surface, unblended, so that the surface holds the sampled texels:
    // a 2 x 2 texture puts its first texel in the bottom-left quadrant, its last in the top-right one.
    void drawFullSurface(Texture2D* texture) {
        // Nearest sampling fills each quadrant with one flat colour, so a read slightly off the
        // texel's centre still gives that texel. The filter stays changed on the texture after the
        // draw.
        texture->setNearestFiltering();
        const float s = test::kGLTestSize;
        const Color4B white(255, 255, 255, 255);
        // Texture coordinate v = 0 is placed at y = 0, the bottom of the surface, which is why the
        // first row in memory shows up in the lower half.
        quad.tl = {{0, s, 0}, white, {0, 1}};
        quad.bl = {{0, 0, 0}, white, {0, 0}};
        quad.tr = {{s, s, 0}, white, {1, 1}};
        quad.br = {{s, 0, 0}, white, {1, 0}};
        GLProgramState* state =
            GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // On failure ASSERT leaves this helper but not the test that called it; the test goes on
        // and reads a surface that was not drawn.
        ASSERT_NE(state, nullptr);
        command.init(0, texture->getName(), state, BlendFunc::DISABLED, &quad, 1, Mat4::IDENTITY, 0);
        renderer->addCommand(&command);
        renderer->render();
    }

    // The four quadrants' centres: texels 0, 1 (bottom row), 2, 3 (top row).
    std::vector<Color4B> quadrants() const {
        // With a surface of 64, for example, q is 16 and the reads fall at 16 and 48 on each axis,
        // the middle of each half.
        const int q = test::kGLTestSize / 4;
        return {pixelAt(q, q), pixelAt(3 * q, q), pixelAt(q, 3 * q), pixelAt(3 * q, 3 * q)};
    }

    std::unique_ptr<Renderer> renderer;
    // The quad and the command are passed on by address, so they live in the fixture and outlast
    // render(). Each draw overwrites them, which is fine as long as a draw is rendered before the
    // next one starts.
    TexturedQuad quad;
    QuadCommand command;
};

// Texels red, green, half-transparent blue and transparent white, rows bottom first.
const std::vector<uint8_t> kTexels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 136, 255, 255, 255, 0};

struct FormatCase {
    const char* name;
    PF format;
    // Colours as the shader samples them, in the order of quadrants(), not the stored bytes. A
    // format without alpha reads as alpha 255, A8 reads as black with its alpha, and I8 and AI88
    // repeat the intensity in red, green and blue.
    std::vector<Color4B> expected;
};

// Intensities: red (299 * 255 + 500) / 1000 = 76, green 150, blue 29, white 255.
const std::vector<FormatCase> kFormatCases = {
    {"RGBA8888", PF::RGBA8888, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 136}, {255, 255, 255, 0}}},
    {"RGB888", PF::RGB888, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
    {"RGB565", PF::RGB565, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
    {"A8", PF::A8, {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 136}, {0, 0, 0, 0}}},
    {"I8", PF::I8, {{76, 76, 76, 255}, {150, 150, 150, 255}, {29, 29, 29, 255}, {255, 255, 255, 255}}},
    {"AI88", PF::AI88, {{76, 76, 76, 255}, {150, 150, 150, 255}, {29, 29, 29, 136}, {255, 255, 255, 0}}},
    // 136 = 8 * 17 survives four bits exactly.
    {"RGBA4444", PF::RGBA4444, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 136}, {255, 255, 255, 0}}},
    {"RGB5A1", PF::RGB5A1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}}},
};

TEST_F(Texture2DTest, EveryUncompressedFormatDrawsThroughTheRendererAndReadsBack) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        // Wipes the picture of the format before, so that a draw which puts nothing on the surface
        // cannot pass on leftover colours.
        glClear(GL_COLOR_BUFFER_BIT);
        Held<Image> image = imageFromPixels(2, 2, kTexels);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get(), c.format));
        // A conversion that does not exist leaves the source format in place and still succeeds,
        // so the format has to be checked apart from the return value.
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        drawFullSurface(texture.get());
        savePNG(std::string("texture_format_") + c.name);
        const std::vector<Color4B> seen = quadrants();
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_TRUE(colorNear(seen[i], c.expected[i])) << "texel " << i;
    }
}

TEST_F(Texture2DTest, BGRA8888DataDrawsWithItsChannelsSwapped) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The search leaves out the vendor prefix, so the EXT, APPLE and IMG spellings of the
    // extension all match. A null string, which glGetString gives on error, counts as no support.
    if (!extensions || !std::strstr(extensions, "_texture_format_BGRA8888"))
        GTEST_SKIP() << "no BGRA8888 textures";
    std::vector<uint8_t> bgra = kTexels;
    // Exchanges bytes 0 and 2 of each texel: red goes from 255, 0, 0, 255 to 0, 0, 255, 255. Green
    // and alpha stay where they are.
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(
        texture->initWithData(bgra.data(), static_cast<ssize_t>(bgra.size()), PF::BGRA8888, 2, 2, Size()));
    drawFullSurface(texture.get());
    const std::vector<Color4B> seen = quadrants();
    // Once sampled, the colours must equal those of the RGBA8888 case, so that case has to remain
    // the first entry of kFormatCases.
    const std::vector<Color4B>& expected = kFormatCases[0].expected;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(colorNear(seen[i], expected[i])) << "texel " << i;
}

TEST_F(Texture2DTest, DecodedGrayAndRGBPicturesUploadInTheirOwnFormat) {
    // The file is decoded first, and both the decoded picture and the texture made from it must
    // have this format; glFormat is what the format table must hold for it.
    struct Case {
        const char* name;
        Bytes file;
        PF format;
        GLenum glFormat;
        Color4B firstTexel;
    };
    const std::vector<Case> cases = {
        {"gray",
         test::encodePNG({2, 2, 0 /* gray */, 8, false, {90, 20, 30, 40}, {}, {}}),
         PF::I8,
         GL_LUMINANCE,
         {90, 90, 90, 255}},
        {"gray alpha",
         test::encodePNG({2, 2, 4 /* gray alpha */, 8, false, {200, 255, 20, 255, 10, 255, 40, 255}, {}, {}}),
         PF::AI88,
         GL_LUMINANCE_ALPHA,
         {200, 200, 200, 255}},
        {"RGB",
         test::encodePNGPixels(2, 2, 3, {90, 80, 70, 4, 5, 6, 1, 2, 3, 7, 8, 9}),
         PF::RGB888,
         GL_RGB,
         {90, 80, 70, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<Image> image = imageFromFile(c.file);
        // AUTO takes the format from the picture, so a decoder that expanded gray to RGBA would
        // make the texture checks below fail for the wrong reason. The test stops here in that
        // case.
        ASSERT_EQ(image->getRenderFormat(), c.format);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get(), PF::AUTO));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        // The table stores the GL format as a signed integer, hence the cast of the unsigned
        // GLenum.
        EXPECT_EQ(Texture2D::getPixelFormatTable().at(c.format).format, static_cast<int32_t>(c.glFormat));
        drawFullSurface(texture.get());
        // The file's first pixel is the first texel in memory.
        EXPECT_TRUE(colorNear(quadrants()[0], c.firstTexel));
    }
}

// The alignment must be the largest of 8, 4, 2 and 1 that divides the row: 12 bytes give 4, 9 give
// 1, 6 give 2 and 8 give 8. A larger value would make GL skip padding that the tightly packed data
// does not have.
TEST_F(Texture2DTest, RowsUploadWithTheLargestAlignmentThatDividesThem) {
    struct Case {
        PF format;
        int width;
        GLint alignment;
    };
    // 3 RGBA8888 pixels make 12 bytes a row, 3 RGB888 pixels 9, 3 RGB565 pixels 6, 2 RGBA8888 pixels 8.
    for (const Case& c : {Case{PF::RGBA8888, 3, 4}, Case{PF::RGB888, 3, 1}, Case{PF::RGB565, 3, 2},
                          Case{PF::RGBA8888, 2, 8}}) {
        // The table counts in bits, so the row length below is width * bpp / 8.
        const int bpp = Texture2D::getPixelFormatTable().at(c.format).bpp;
        // Two rows and 8 spare bytes: 3 * 24 / 8 * 2 + 8 = 26 for the RGB888 case. The
        // initialisation is expected to accept data longer than the picture needs.
        std::vector<uint8_t> bytes(static_cast<size_t>(c.width * bpp / 8 * 2 + 8), 0);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()), c.format, c.width,
                                          2, Size()));
        GLint alignment = 0;
        // The unpack alignment is state of the GL context, not of the texture, so after the upload
        // it still holds the value that upload chose.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << "format " << static_cast<int>(c.format) << ", width " << c.width;
    }
}

TEST_F(Texture2DTest, OddRGB888RowsArriveUnshifted) {
    // 3 x 2 RGB888, 9 bytes a row: with a 4-byte alignment GL would read the second row from byte 12.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(
        texture->initWithData(rgb.data(), static_cast<ssize_t>(rgb.size()), PF::RGB888, 3, 2, Size()));
    drawFullSurface(texture.get());
    // Three columns do not fit the quadrant centres, so the reads go to 1/6, 1/2 and 5/6 of the
    // width. The row at 3/4 of the height is the second one; the first starts at byte 0 under any
    // alignment and would not reveal a shift.
    const int s = test::kGLTestSize;
    EXPECT_TRUE(colorNear(pixelAt(s / 6, 3 * s / 4), Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(s / 2, 3 * s / 4), Color4B(0, 255, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(5 * s / 6, 3 * s / 4), Color4B(255, 0, 255, 255)));
}

TEST_F(Texture2DTest, AMipmapChainUploadsEveryLevelWithMipmappedFiltering) {
    // RGBA8888 levels of 8 x 4, 4 x 2 and 2 x 1, which are 128, 32 and 8 bytes. The buffers must
    // stay alive during the call, since the level entries only point to them.
    std::vector<uint8_t> level0(8 * 4 * 4, 200), level1(4 * 2 * 4, 100), level2(2 * 1 * 4, 50);
    Texture2D::MipmapInfo levels[3];
    levels[0] = {level0.data(), static_cast<int>(level0.size())};
    levels[1] = {level1.data(), static_cast<int>(level1.size())};
    levels[2] = {level2.data(), static_cast<int>(level2.size())};
    GLCallCounter calls;
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 4));
    // One upload for each of the three levels.
    EXPECT_EQ(calls["glTexImage2D"], 3u);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texture->getPixelWidth(), 8);
    EXPECT_EQ(texture->getPixelHeight(), 4);
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);

    // A level too short for its size never reaches GL.
    levels[1].len -= 1;
    calls.reset();
    Held<Texture2D> shortChain(new Texture2D());
    // Level 1 now claims 31 bytes where 4 x 2 texels need 32, so the whole chain is reported as
    // failed.
    EXPECT_FALSE(shortChain->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 4));
    // Lengths are checked level by level as the upload proceeds: level 0 has already gone to GL
    // when level 1 is refused, which leaves a count of 1 and not 0.
    EXPECT_EQ(calls["glTexImage2D"], 1u);
}

TEST_F(Texture2DTest, RequestedFormatsConvertAndKeepThePremultipliedFlag) {
    Held<Image> rgba = imageFromPixels(2, 2, kTexels, true);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(rgba.get(), PF::RGBA4444));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    // Four channels of 4 bits each.
    EXPECT_EQ(texture->getBitsPerPixel(), 16u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());

    // No converter from RGB888 to A8: the texture stays RGB888.
    Held<Image> rgb = imageFromFile(test::encodePNGPixels(2, 1, 3, {1, 2, 3, 4, 5, 6}));
    Held<Texture2D> kept(new Texture2D());
    // A missing converter is not an error: initWithImage still returns true, and a caller learns
    // the outcome from getPixelFormat.
    ASSERT_TRUE(kept->initWithImage(rgb.get(), PF::A8));
    EXPECT_EQ(kept->getPixelFormat(), PF::RGB888);

    // The default format applies when none is given.
    Texture2D::setDefaultPixelFormat(PF::RGB565);
    Held<Texture2D> byDefault(new Texture2D());
    // The overload without a format reads the static default at the time of the call, so the
    // default has to be set before it.
    ASSERT_TRUE(byDefault->initWithImage(rgba.get()));
    EXPECT_EQ(byDefault->getPixelFormat(), PF::RGB565);
}

TEST_F(Texture2DTest, MipmappedPicturesKeepTheirPremultipliedFlag) {
    // Two RGBA8888 levels (2 x 2 and 1 x 1) in a PVR 3 file flagged premultiplied.
    const Bytes pixels(2 * 2 * 4 + 4, '\x40');
    Held<Image> image =
        imageFromFile(test::makePVR3(test::pvr3Channels("rgba", 8, 8, 8, 8), 2, 2, 2, pixels, 2));
    // Makes sure the decoder delivered both levels and the flag; otherwise the checks on the
    // texture would be testing the decoder.
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    ASSERT_TRUE(image->hasPremultipliedAlpha());
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
}

TEST_F(Texture2DTest, AFailedUploadIsReportedAsAFailure) {
    // The GPU is said to take PVRTC, so the picture keeps its compressed data; this GPU refuses it.
    GPUTextureSupport gpu;
    gpu.pvrtc = true;
    // Must be in force before the files are decoded, because the decoder decides from it whether
    // to keep the data compressed.
    test::ScopedGPUSupport support(gpu);
    const Bytes level(32, '\x5A');
    Held<Image> single = imageFromFile(test::makePVR2(0x19, 8, 8, level));
    // Halving 8 x 8 gives 4 x 4, 2 x 2 and 1 x 1, four levels in all, and each gets the same 32
    // bytes.
    Held<Image> chain = imageFromFile(test::makePVR2(0x19, 8, 8, level + level + level + level));
    ASSERT_TRUE(single->isCompressed());
    ASSERT_GT(chain->getNumberOfMipmaps(), 1);
    // Configuration is asked here because the struct above claims PVRTC whatever the GPU can do.
    // Where the driver does take the data there is no failed upload to observe.
    if (Configuration::getInstance()->supportsPVRTC()) GTEST_SKIP() << "this GPU takes PVRTC";

    // Starts after the decoding, so the count at the end covers the uploads alone.
    test::LogCapture log;
    // Runs the refusal once for a single level and once for a mipmap chain.
    for (Image* image : {single.get(), chain.get()}) {
        Held<Texture2D> texture(new Texture2D());
        EXPECT_FALSE(texture->initWithImage(image));
        // A failed initialisation must not leave the size of the picture behind.
        EXPECT_EQ(texture->getPixelWidth(), 0);
        // The GL error has to be fetched by the failing call itself. Left in the context, it would
        // be picked up by the next glGetError and blamed on unrelated work.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // One message for each of the two textures, not one for each level.
    EXPECT_EQ(log.count(), 2u);
}

TEST_F(Texture2DTest, CompressedFormatsNeedSomeCompressedTextureSupport) {
    test::ScopedGPUSupport support(GPUTextureSupport{});
    const std::vector<uint8_t> blocks(32, 0);
    GLCallCounter calls;
    Held<Texture2D> texture(new Texture2D());
    // 32 bytes are exactly 8 x 8 texels at 4 bits, so the length is not what gets this refused.
    EXPECT_FALSE(texture->initWithData(blocks.data(), 32, PF::PVRTC4, 8, 8, Size()));
    // Formats outside the table never become textures.
    EXPECT_FALSE(texture->initWithData(blocks.data(), 32, PF::ETC, 8, 8, Size()));
    // AUTO is a request to choose a format from a picture. Raw data has no format of its own to
    // choose, so it is refused here.
    EXPECT_FALSE(texture->initWithData(blocks.data(), 32, PF::AUTO, 8, 8, Size()));
    // The refusals must come before a texture name is generated, so not even glGenTextures may be
    // counted.
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
}

TEST_F(Texture2DTest, APictureLargerThanTheGPUTakesMakesNoGLCall) {
    // Created before the limit of 4 is put in place, so the limit is met by the texture and not by
    // the making of the picture.
    Held<Image> image = imageFromPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 7));
    GPUTextureSupport gpu;
    gpu.maxTextureSize = 4;
    test::ScopedGPUSupport support(gpu);
    GLCallCounter calls;
    Held<Texture2D> texture(new Texture2D());
    EXPECT_FALSE(texture->initWithImage(image.get()));
    // A null picture is answered with false, again without touching GL.
    EXPECT_FALSE(texture->initWithImage(nullptr));
    EXPECT_EQ(calls.total(), 0u) << calls.describe();
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(Texture2DTest, SizesAboveTheGPUsLimitAreRefusedOnEveryRoad) {
    {
        // This GPU's own limit, before any GL call (a driver may abort on such a size).
        Held<Texture2D> texture(new Texture2D());
        test::LogCapture log;
        GLCallCounter calls;
        EXPECT_FALSE(texture->initWithData(nullptr, 0, PF::RGBA8888, 1000000000, 1, Size()));
        EXPECT_EQ(calls.total(), 0u) << calls.describe();
        EXPECT_EQ(log.count(), 1u);
    }
    GPUTextureSupport gpu;
    gpu.maxTextureSize = 64;
    test::ScopedGPUSupport support(gpu);
    // 260 bytes are exactly what 65 x 1 or 1 x 65 RGBA8888 texels need. Those cases have enough
    // data and can be refused only for their size.
    const std::vector<uint8_t> pixels(4 * 65, 9);
    Texture2D::MipmapInfo levels[2];
    levels[0].address = const_cast<unsigned char*>(pixels.data());
    levels[0].len = static_cast<int>(pixels.size());
    // The second level reuses the first one's bytes; the chain is meant to be refused on its full
    // size.
    levels[1] = levels[0];
    struct Case {
        // 65 is one step past the limit on either axis. The large sizes guard the arithmetic:
        // 1000000000 RGBA8888 texels need 4000000000 bytes, more than a signed 32-bit integer
        // holds, and INT32_MAX squared times 4 overflows 64 signed bits as well. A size check done
        // after such a product could let them through.
        int width, height;
    } const cases[] = {{1000000000, 1}, {1, 1000000000}, {65, 1}, {1, 65}, {INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Held<Texture2D> texture(new Texture2D());
        test::LogCapture log;
        GLCallCounter calls;
        // Null data with length 0 asks for storage without contents. This is a valid request, as
        // the 64 x 1 texture at the end shows, so the size alone decides here.
        EXPECT_FALSE(texture->initWithData(nullptr, 0, PF::RGBA8888, c.width, c.height, Size()));
        EXPECT_FALSE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888,
                                           c.width, c.height, Size()));
        EXPECT_FALSE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, c.width, c.height));
        EXPECT_EQ(calls.total(), 0u) << calls.describe();
        // Each of the three attempts logs exactly one message. ASSERT stops the test before the
        // text of a message that may not exist is compared.
        ASSERT_EQ(log.count(), 3u);
        // Pins the exact wording; for 65 x 1 it reads "Texture2D::initWithMipmaps: 65 x 1 is
        // larger than the GPU's 64 x 64". Rewording the message means changing this line too.
        EXPECT_EQ(log.first(), "Texture2D::initWithMipmaps: " + std::to_string(c.width) + " x " +
                                   std::to_string(c.height) + " is larger than the GPU's 64 x 64");
        EXPECT_EQ(texture->getName(), 0u);
    }
    // The limit itself is taken.
    Held<Texture2D> widest(new Texture2D());
    EXPECT_TRUE(widest->initWithData(nullptr, 0, PF::RGBA8888, 64, 1, Size()));
    EXPECT_EQ(widest->getPixelWidth(), 64);
}

TEST_F(Texture2DTest, FilteringChangesReachGLOnlyWhenTheyChangeSomething) {
    Held<Texture2D> unnamed(new Texture2D());
    GLCallCounter calls;
    // Without a GL texture the choice is only remembered in the object: isAntialiased turns false,
    // yet there is nothing in GL to set.
    unnamed->setNearestFiltering();
    EXPECT_FALSE(unnamed->isAntialiased());
    EXPECT_EQ(calls.total(), 0u);

    Held<Image> image = imageFromPixels(2, 2, kTexels);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    texture->setNearestFiltering();
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Drops the calls made by the upload and the first change, so the next count belongs to the
    // repeated request alone.
    calls.reset();
    texture->setNearestFiltering();
    EXPECT_EQ(calls["glTexParameteri"], 0u);
    texture->setLinearFiltering();
    // One call for the minifying filter and one for the magnifying filter.
    EXPECT_EQ(calls["glTexParameteri"], 2u);
    EXPECT_EQ(textureParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(Texture2DTest, UpdateRegionReplacesTexels) {
    Held<Texture2D> unnamed(new Texture2D());
    const uint8_t yellow[4] = {255, 255, 0, 255};
    // There is no texture to write into yet, so the update is refused.
    EXPECT_FALSE(unnamed->updateRegion(yellow, 0, 0, 1, 1));

    Held<Image> image = imageFromPixels(2, 2, kTexels);
    Held<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    // Replaces the 1 x 1 region at x = 1, y = 1, which is texel 3 and lands in the top-right
    // quadrant. Texel 0 is checked as well, to show that its neighbours' storage was left alone.
    ASSERT_TRUE(texture->updateRegion(yellow, 1, 1, 1, 1));
    drawFullSurface(texture.get());
    const std::vector<Color4B> seen = quadrants();
    EXPECT_TRUE(colorNear(seen[0], Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(colorNear(seen[3], Color4B(255, 255, 0, 255)));
}

TEST_F(Texture2DTest, SizesDescriptionProgramAndDestruction) {
    Held<Image> image = imageFromPixels(4, 2, std::vector<uint8_t>(4 * 2 * 4, 9));
    // A plain pointer instead of Held, because the test releases the texture itself to watch the
    // destruction. Held would release it a second time.
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = " + std::to_string(texture->getName()) +
                                             " | Dimensions = 4 x 2 | Coordinates = (1.00, 1.00)>");
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 4);
    // Set after the texture was created, so the sizes in points must follow the current scale: 4 x
    // 2 pixels become 2 x 1.
    environment.contentScaleFactor = 2;
    EXPECT_FLOAT_EQ(texture->getContentSize().width, 2);
    EXPECT_FLOAT_EQ(texture->getContentSize().height, 1);
    ASSERT_NE(texture->getGLProgram(), nullptr);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));

    // Has to be read before the release, since the texture object is gone afterwards.
    const GLuint name = texture->getName();
    GLCallCounter calls;
    texture->release();
    EXPECT_EQ(calls["glDeleteTextures"], 1u);
    // Asks GL itself, which no longer knows the name after the deletion.
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(Texture2DTest, CapInsetsForTheWholeTextureAndForFrames) {
    Held<Texture2D> texture(new Texture2D());
    // With nothing set, the answer is the zero rectangle.
    EXPECT_TRUE(texture->getCapInsetsForFrame(nullptr).equals(Rect::ZERO));
    // This address belongs to no object. It works because a frame serves purely as a key for the
    // lookup; code that dereferenced it would crash here.
    auto* frame = reinterpret_cast<SpriteFrame*>(0x10);
    // A null frame stands for the texture as a whole and must stay separate from the entry of a
    // real frame.
    texture->setCapInsetsForFrame(nullptr, Rect(1, 2, 3, 4));
    texture->setCapInsetsForFrame(frame, Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture->getCapInsetsForFrame(nullptr).equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(texture->getCapInsetsForFrame(frame).equals(Rect(5, 6, 7, 8)));
}

// ---- pixel conversion, on the CPU

struct ConversionCase {
    PF from;
    std::vector<uint8_t> in;
    PF to;
    // Differs from the requested format where no conversion exists; it is then equal to the source
    // format, and out equals in.
    PF produced;
    std::vector<uint8_t> out;
};

// Copies the value in the machine's own byte order, the order in which GL reads packed 16-bit
// texels. On a little-endian machine 0xCCCF becomes the bytes CF, CC.
std::vector<uint8_t> le16(unsigned v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::vector<uint8_t> b(2);
    std::memcpy(b.data(), &w, 2);
    return b;
}

TEST(Texture2DConversion, EveryFamilyConvertsToItsTargets) {
    // One pixel each: gray 200; gray 200 with alpha 100; RGB (200, 100, 50); RGBA (200, 100, 50, 160).
    // I(200, 100, 50) = (59800 + 58700 + 5700 + 500) / 1000 = 124.
    const std::vector<uint8_t> i8 = {200}, ai88 = {200, 100}, rgb = {200, 100, 50},
                               rgba = {200, 100, 50, 160};
    // Narrow channels keep the high bits. 200 becomes 25 in five bits, 50 in six and 12 (0xC) in
    // four; 100 becomes 12, 25 and 6; 50 becomes 6 in five bits and 3 in four. One-bit alpha is
    // the top bit, so 100 gives 0 and 160 gives 1, while a source without alpha counts as 255. The
    // rows whose produced format is not the requested one are the pairs without a converter, and
    // AUTO.
    const std::vector<ConversionCase> cases = {
        {PF::I8, i8, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 255}},
        {PF::I8, i8, PF::RGB888, PF::RGB888, {200, 200, 200}},
        {PF::I8, i8, PF::RGB565, PF::RGB565, le16((25 << 11) | (50 << 5) | 25)},
        {PF::I8, i8, PF::AI88, PF::AI88, {200, 255}},
        {PF::I8, i8, PF::RGBA4444, PF::RGBA4444, le16(0xCCCF)},
        {PF::I8, i8, PF::RGB5A1, PF::RGB5A1, le16((25 << 11) | (25 << 6) | (25 << 1) | 1)},
        {PF::I8, i8, PF::A8, PF::I8, i8},
        {PF::AI88, ai88, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 100}},
        {PF::AI88, ai88, PF::RGB888, PF::RGB888, {200, 200, 200}},
        {PF::AI88, ai88, PF::RGB565, PF::RGB565, le16((25 << 11) | (50 << 5) | 25)},
        {PF::AI88, ai88, PF::A8, PF::A8, {100}},
        {PF::AI88, ai88, PF::I8, PF::I8, {200}},
        {PF::AI88, ai88, PF::RGBA4444, PF::RGBA4444, le16(0xCCC6)},
        {PF::AI88, ai88, PF::RGB5A1, PF::RGB5A1, le16((25 << 11) | (25 << 6) | (25 << 1) | 0)},
        {PF::RGB888, rgb, PF::RGBA8888, PF::RGBA8888, {200, 100, 50, 255}},
        {PF::RGB888, rgb, PF::RGB565, PF::RGB565, le16((25 << 11) | (25 << 5) | 6)},
        {PF::RGB888, rgb, PF::I8, PF::I8, {124}},
        {PF::RGB888, rgb, PF::AI88, PF::AI88, {124, 255}},
        {PF::RGB888, rgb, PF::RGBA4444, PF::RGBA4444, le16(0xC63F)},
        {PF::RGB888, rgb, PF::RGB5A1, PF::RGB5A1, le16((25 << 11) | (12 << 6) | (6 << 1) | 1)},
        {PF::RGB888, rgb, PF::A8, PF::RGB888, rgb},
        {PF::RGBA8888, rgba, PF::RGB888, PF::RGB888, {200, 100, 50}},
        {PF::RGBA8888, rgba, PF::RGB565, PF::RGB565, le16((25 << 11) | (25 << 5) | 6)},
        {PF::RGBA8888, rgba, PF::A8, PF::A8, {160}},
        {PF::RGBA8888, rgba, PF::I8, PF::I8, {124}},
        {PF::RGBA8888, rgba, PF::AI88, PF::AI88, {124, 160}},
        {PF::RGBA8888, rgba, PF::RGBA4444, PF::RGBA4444, le16(0xC63A)},
        {PF::RGBA8888, rgba, PF::RGB5A1, PF::RGB5A1, le16((25 << 11) | (12 << 6) | (6 << 1) | 1)},
        {PF::RGBA8888, rgba, PF::AUTO, PF::RGBA8888, rgba},
        {PF::RGB565, {1, 2}, PF::RGBA8888, PF::RGB565, {1, 2}},
        {PF::A8, {9}, PF::RGBA8888, PF::A8, {9}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const ConversionCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const PF produced = Texture2D::convertPixels(c.in.data(), static_cast<ssize_t>(c.in.size()), c.from,
                                                     c.to, &out, &outLen);
        EXPECT_EQ(produced, c.produced);
        // Must hold before the next line, which builds a vector from outLen bytes at out.
        ASSERT_EQ(outLen, static_cast<ssize_t>(c.out.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + outLen), c.out);
        // Ownership depends on the returned format. If it is the source format, out points to the
        // caller's own input and must not be freed; otherwise it is a new buffer that the caller
        // releases with std::free.
        if (produced == c.from) {
            EXPECT_EQ(out, c.in.data());
        } else {
            std::free(out);
        }
    }
}

TEST(Texture2DConversion, ThePixelCountIsTheWholePixelsOfTheInput) {
    // Seven bytes of RGB888 are two whole pixels.
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70};
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // 7 / 3 leaves two whole pixels, so the output is 2 * 4 = 8 bytes and the stray 70 is ignored.
    // Rounding up would read past the end of the input.
    ASSERT_EQ(Texture2D::convertPixels(rgb.data(), 7, PF::RGB888, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(outLen, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + outLen),
              (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    std::free(out);
}

// The opaque middle the occlusion pass may draw first: the rectangle of alpha 255 around the centre,
// one texel in from its edge, in texture coordinates; none when it is small or the alpha is not all
// there, and none any more once texels were replaced.
TEST_F(Texture2DTest, TheOpaqueCoreIsTheOpaqueMiddleInsetByOneTexel) {
    struct Case {
        const char* name;
        int radius;  // of an opaque disc in a 32 x 32 picture; 0 for all opaque, -1 for none
        bool expected;
        Rect core;
    };
    // The disc of radius 16 is opaque where the squared distance is below 256. Along the diagonal
    // 11 * 11 + 11 * 11 = 242 passes and 12 * 12 + 12 * 12 = 288 does not, so the opaque square
    // spans texels 5 to 27; one texel in leaves 6 to 26, which is 21 texels. Radius 8 gives 11 to
    // 21 by the same rule, and the 9 texels left after the inset are too few.
    const Case cases[] = {
        {"all opaque", 0, true, Rect(1.0f / 32, 1.0f / 32, 30.0f / 32, 30.0f / 32)},
        {"a disc of radius 16", 16, true, Rect(6.0f / 32, 6.0f / 32, 21.0f / 32, 21.0f / 32)},
        {"a disc of radius 8: too small", 8, false, Rect()},
        {"transparent", -1, false, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(32 * 32 * 4, 0);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                const bool opaque = c.radius == 0 || (c.radius > 0 && d < c.radius * c.radius);
                // 254 is the nearest miss: it shows that nothing below full alpha counts as
                // opaque. The colour bytes remain 0, which is valid premultiplied data for either
                // alpha.
                rgba[static_cast<size_t>((y * 32 + x) * 4 + 3)] = opaque ? 255 : 254;
            }
        }
        Held<Image> image = imageFromPixels(32, 32, rgba, true);
        Held<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get()));
        const Rect* core = texture->getOpaqueCore();
        ASSERT_EQ(core != nullptr, c.expected);
        // Cases without a core end here, so the update below is tried only where there is a core
        // to lose.
        if (!core) continue;
        EXPECT_FLOAT_EQ(core->origin.x, c.core.origin.x);
        EXPECT_FLOAT_EQ(core->origin.y, c.core.origin.y);
        EXPECT_FLOAT_EQ(core->size.width, c.core.size.width);
        EXPECT_FLOAT_EQ(core->size.height, c.core.size.height);
        // Every texel the core covers, and one around it, is opaque.
        for (int y = static_cast<int>(core->getMinY() * 32) - 1; y <= static_cast<int>(core->getMaxY() * 32); ++y)
            for (int x = static_cast<int>(core->getMinX() * 32) - 1; x <= static_cast<int>(core->getMaxX() * 32); ++x)
                ASSERT_EQ(rgba[static_cast<size_t>((y * 32 + x) * 4 + 3)], 255) << x << ", " << y;
        const uint8_t texel[4] = {0, 0, 0, 0};
        // One replaced texel in the middle is enough to drop the core. The pointer fetched above
        // must not be used after this call.
        ASSERT_TRUE(texture->updateRegion(texel, 16, 16, 1, 1));
        EXPECT_EQ(texture->getOpaqueCore(), nullptr);
    }
}

}  // namespace
}  // namespace ember

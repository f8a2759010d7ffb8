// The software block decoders against the GPU: the same blocks uploaded with glCompressedTexImage2D
// on Mesa, drawn one texel per pixel into a frame buffer and read back.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ember/core/Configuration.h"
#include "ember/renderer/ETC.h"
#include "ember/renderer/GPUTextureSupport.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/S3TC.h"
#include "tests/renderer/ImageFixtures.h"

namespace ember {
namespace {

using test::Bytes;

// A headless GLES 2 context on Mesa's surfaceless platform, for this file only.
class OracleContext {
public:
    // The context is built once, on the first call. If that fails, _ready stays false and later
    // calls return null too, without another attempt. A successful call also makes the context
    // current, so a test has to call this before its first GL call.
    static OracleContext* get() {
        static OracleContext context;
        // Other suites of this program make their own context current; the oracle's objects live in
        // this one.
        if (!context._ready ||
            !eglMakeCurrent(context._display, context._surface, context._surface, context._context))
            return nullptr;
        return &context;
    }

    // glGetString gives null when it fails, and a std::string must not be built from null. The
    // empty string makes the callers' find() report the extension as absent, so their tests skip.
    std::string extensions() const {
        const char* e = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return e ? e : "";
    }

    // Draws the texture one texel per pixel and reads the RGBA pixels back, top row of the data first.
    std::vector<uint8_t> drawTexture(GLuint texture, int width, int height) {
        // The result has width * height * 4 bytes. It stays all zero if the frame buffer is
        // incomplete, since the vector is zero-filled and the drawing is skipped. The caller keeps
        // ownership of the texture passed in; only the target and the frame buffer made here are
        // deleted.
        GLuint target = 0, fbo = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glViewport(0, 0, width, height);
            // With blending off, the sampled alpha reaches the target unchanged. Blending would
            // mix the texels with the target's contents, which are undefined after the null upload
            // above.
            glDisable(GL_BLEND);
            glUseProgram(_program);
            glActiveTexture(GL_TEXTURE0);
            // The set-up above left the target bound, so the source has to be bound again.
            // Otherwise the shader would sample the very texture it is drawing into.
            glBindTexture(GL_TEXTURE_2D, texture);
            glUniform1i(glGetUniformLocation(_program, "u_texture"), 0);
            static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            // With no array buffer bound, the last argument of glVertexAttribPointer is a client
            // memory address. With one bound, GL would read it as an offset into that buffer.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            glEnableVertexAttribArray(0);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // Row 0 of the frame buffer is texture row 0, the data's first row.
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &target);
        return pixels;
    }

    // The data must hold exactly the bytes that the format needs for this size, or GL records an
    // error and stores no image. That error is not read here: callers check glGetError() straight
    // after the call, and they delete the returned texture.
    GLuint uploadCompressed(GLenum format, int width, int height, const Bytes& data) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, static_cast<GLsizei>(data.size()),
                               data.data());
        // The default minification filter expects mipmaps, and only level 0 is uploaded, so the
        // texture would be incomplete and sample as black. Nearest filtering also keeps
        // neighbouring texels from mixing.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Plain GLES 2 treats a texture whose sides are not powers of two as incomplete unless it
        // clamps to the edge. The 12x8, 6x6 and 5x3 cases depend on this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

private:
    // Each step needs the one before it, and each early return leaves _ready false, which get()
    // turns into null. _ready is set last, once the program has linked.
    OracleContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // eglGetProcAddress may return null for an entry point the EGL library lacks, and calling
        // through it would crash.
        if (!getPlatformDisplay) return;
        _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) return;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        // eglChooseConfig can succeed and still match nothing. The count has to be tested as well,
        // because config is then left unset.
        if (!eglChooseConfig(_display, configAttributes, &config, 1, &count) || count < 1) return;
        // eglCreateContext makes a context for the API currently bound on this thread, so the
        // binding has to come first.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttributes);
        // The surface serves only to make the context current. Drawing goes to the frame buffer
        // object in drawTexture(), so 16x16 does not limit the 64x64 case.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        _surface = eglCreatePbufferSurface(_display, config, surfaceAttributes);
        if (_context == EGL_NO_CONTEXT || _surface == EGL_NO_SURFACE) return;
        if (!eglMakeCurrent(_display, _surface, _surface, _context)) return;
        // Shader calls need a current context, so this can only follow eglMakeCurrent.
        _program = buildProgram();
        _ready = _program != 0;
    }

    static GLuint compile(GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok ? shader : 0;
    }

    static GLuint buildProgram() {
        // Corners at -1 and 1 become texture coordinates 0 and 1. At width 6, the pixel centre 2.5
        // gets the coordinate 2.5 / 6, which is the centre of texel 2, so each pixel samples
        // exactly one texel.
        const GLuint vs =
            compile(GL_VERTEX_SHADER,
                    "attribute vec2 a_position; varying vec2 v_uv;\n"
                    "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0, 1); }");
        const GLuint fs = compile(GL_FRAGMENT_SHADER,
                                  "precision highp float; varying vec2 v_uv; uniform sampler2D u_texture;\n"
                                  "void main() { gl_FragColor = texture2D(u_texture, v_uv); }");
        if (!vs || !fs) return 0;
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // An attribute location takes effect at the next link, so this must precede glLinkProgram.
        // drawTexture() relies on the position being attribute 0.
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        return ok ? program : 0;
    }

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    GLuint _program = 0;
    bool _ready = false;
};

struct Worst {
    int difference = 0;
    // An index into RGBA data: byte 14 is pixel 3 (14 / 4), channel 2 (14 % 4), which is blue. It
    // stays 0 when nothing differs, still a valid index for the failure message.
    size_t byte = 0;
};

// Both buffers must be RGBA and b at least as long as a, since only a's size bounds the loop.
// Passing 3 channels leaves alpha out. On a tie the first byte is kept.
Worst compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels) {
    Worst worst;
    for (size_t i = 0; i < a.size(); ++i) {
        if (static_cast<int>(i % 4) >= channels) continue;
        const int d = std::abs(a[i] - b[i]);
        if (d > worst.difference) worst = {d, i};
    }
    return worst;
}

// Random ETC1 blocks whose differential colours stay in range (the others are undefined in ETC1).
Bytes validETC1Blocks(size_t count, uint32_t seed) {
    Bytes data = test::randomBytes(count * 8, seed);
    for (size_t i = 0; i < count; ++i) {
        char* b = &data[i * 8];
        // This bit selects the differential mode. Blocks without it store two separate colours, so
        // no sum can leave the range.
        if (!(b[3] & 2)) continue;
        for (int c = 0; c < 3; ++c) {
            // The top five bits are the base colour and the low three a signed step from -4 to 3.
            // For 0xFB the base is 31 and the step 3; the sum 34 exceeds 31, so the block is
            // switched to the other mode by clearing the bit. Its remaining bits stay random.
            const int base = static_cast<uint8_t>(b[c]) >> 3;
            const int d = static_cast<uint8_t>(b[c]) & 7;
            const int sum = base + (d >= 4 ? d - 8 : d);
            if (sum < 0 || sum > 31) b[3] = static_cast<char>(b[3] & ~2);
        }
    }
    return data;
}

class BlockDecoderGL : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    // A skip in SetUp() keeps the test body from running, so the parameterised tests use context
    // without a null check.
    void SetUp() override {
        context = OracleContext::get();
        if (!context) GTEST_SKIP() << "no headless GLES 2 context on this machine";
    }
    OracleContext* context = nullptr;
};

TEST_P(BlockDecoderGL, S3TCMatchesTheGPU) {
    if (context->extensions().find("GL_EXT_texture_compression_s3tc") == std::string::npos) {
        GTEST_SKIP() << "no S3TC on this GPU";
    }
    const auto [width, height] = GetParam();
    // Partial blocks at the right and bottom edges are stored whole, so both sides round up: 5x3
    // needs 2 * 1 = 2 blocks, and 6x6 needs 2 * 2 = 4.
    const size_t blocks = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4);
    struct Kind {
        S3TCDecodeFlag flag;
        GLenum format;
        size_t blockSize;
        const char* name;
    } kinds[] = {
        {S3TCDecodeFlag::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, "DXT1"},
        {S3TCDecodeFlag::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16, "DXT3"},
        {S3TCDecodeFlag::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, "DXT5"},
    };
    for (const Kind& kind : kinds) {
        const Bytes data =
            test::randomBytes(blocks * kind.blockSize, 17 + width * 3 + static_cast<int>(kind.flag));
        std::vector<uint8_t> software(static_cast<size_t>(width) * height * 4);
        decodeS3TCImage(test::bytesOf(data), software.data(), width, height, kind.flag);
        const GLuint texture = context->uploadCompressed(kind.format, width, height, data);
        // A failed upload would leave nothing meaningful to compare, so the test stops here. GL
        // keeps an error until it is read, so this also catches one raised by an earlier call.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << kind.name;
        const std::vector<uint8_t> gpu = context->drawTexture(texture, width, height);
        glDeleteTextures(1, &texture);
        const Worst worst = compare(software, gpu, 4);
        // A difference of up to 3 levels out of 255 passes, which leaves room for interpolated
        // colours being rounded differently.
        EXPECT_LE(worst.difference, 3)
            << kind.name << " " << width << "x" << height << ": byte " << worst.byte << " is "
            << int(software[worst.byte]) << ", the GPU drew " << int(gpu[worst.byte]);
        if (width == 64 && kind.flag == S3TCDecodeFlag::DXT5) {
            test::savePNGForViewing("dxt5-software.png", width, height, software.data());
            test::savePNGForViewing("dxt5-gpu.png", width, height, gpu.data());
        }
    }
}

// DXT5 blocks whose two alpha end points are equal take the six-value palette (index 6 is 0, index
// 7 is 255) on the GPU; the software decoder must agree.
TEST(BlockDecoderGLAlpha, EqualDXT5EndPointsMatchTheGPU) {
    OracleContext* context = OracleContext::get();
    if (!context) GTEST_SKIP() << "no headless GLES 2 context on this machine";
    if (context->extensions().find("GL_EXT_texture_compression_s3tc") == std::string::npos) {
        GTEST_SKIP() << "no S3TC on this GPU";
    }
    const int size = 16;  // 4 x 4 blocks, one end point value each
    Bytes data;
    const Bytes colours = test::randomBytes(16 * 8, 5);
    for (int block = 0; block < 16; ++block) {
        // The sixteen blocks cover 0, 17, 34 and so on up to 255, so both extremes are included.
        const int alpha = block * 17;
        uint64_t bits = static_cast<uint64_t>(alpha) | (static_cast<uint64_t>(alpha) << 8);
        // The indices start at bit 16, after the two end point bytes, and take three bits each.
        // Pixel 10 gets index 2 at bit 46, and pixel 15 ends at bit 63. Every index appears twice
        // in a block.
        for (int pixel = 0; pixel < 16; ++pixel) bits |= static_cast<uint64_t>(pixel % 8) << (16 + 3 * pixel);
        // The alpha half is written lowest byte first and comes before the eight colour bytes.
        for (int i = 0; i < 8; ++i) data += static_cast<char>((bits >> (8 * i)) & 0xFF);
        data += colours.substr(static_cast<size_t>(block) * 8, 8);
    }
    std::vector<uint8_t> software(size * size * 4);
    decodeS3TCImage(test::bytesOf(data), software.data(), size, size, S3TCDecodeFlag::DXT5);
    const GLuint texture = context->uploadCompressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, size, size, data);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> gpu = context->drawTexture(texture, size, size);
    glDeleteTextures(1, &texture);
    // Only alpha is compared, and exactly: interpolating between equal end points gives the same
    // value again, so rounding has no part. In block 2, indices 0 to 5 give 34, index 6 gives 0
    // and index 7 gives 255.
    for (size_t i = 3; i < software.size(); i += 4) {
        ASSERT_EQ(software[i], gpu[i]) << "pixel " << i / 4;
    }
    // Index 7 of the block with both end points 0 is opaque.
    EXPECT_EQ(software[(1 * size + 3) * 4 + 3], 255);
}

TEST_P(BlockDecoderGL, ETC1MatchesTheGPU) {
    if (context->extensions().find("GL_OES_compressed_ETC1_RGB8_texture") == std::string::npos) {
        GTEST_SKIP() << "no ETC1 on this GPU";
    }
    const auto [width, height] = GetParam();
    const size_t blocks = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4);
    const Bytes data = validETC1Blocks(blocks, 99 + width);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    ASSERT_EQ(decodeETC1Image(test::bytesOf(data), rgb.data(), width, height, 3, width * 3), 0);
    // The decoder was asked for three bytes per pixel, while the GPU's pixels have four. Widening
    // puts both in the same layout: pixel 5 moves from bytes 15-17 to bytes 20-22. Alpha is left
    // out of the comparison.
    std::vector<uint8_t> software(static_cast<size_t>(width) * height * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        std::memcpy(&software[i * 4], &rgb[i * 3], 3);
    const GLuint texture = context->uploadCompressed(GL_ETC1_RGB8_OES, width, height, data);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<uint8_t> gpu = context->drawTexture(texture, width, height);
    glDeleteTextures(1, &texture);
    const Worst worst = compare(software, gpu, 3);
    EXPECT_LE(worst.difference, 3) << width << "x" << height << ": byte " << worst.byte << " is "
                                   << int(software[worst.byte]) << ", the GPU drew " << int(gpu[worst.byte]);
    if (width == 64) {
        test::savePNGForViewing("etc1-software.png", width, height, software.data());
        test::savePNGForViewing("etc1-gpu.png", width, height, gpu.data());
    }
}

// What the readers accept follows the probed GPU: its size limit, and no S3TC or ETC1 upload.
TEST(GPUTextureSupportGL, FollowsTheProbedConfiguration) {
    if (!OracleContext::get()) GTEST_SKIP() << "no headless GLES 2 context on this machine";
    Configuration::getInstance()->gatherGPUInfo();
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GT(limit, 0);
    EXPECT_EQ(maxDecodedImageSize(), limit);
    EXPECT_TRUE(gpuTextureSupport().npot);
    EXPECT_FALSE(gpuTextureSupport().s3tc);
    EXPECT_FALSE(gpuTextureSupport().etc);
    // The TGA width field has 16 bits, so limit + 1 must still fit; 65536 would wrap to 0.
    if (limit < 65535) {
        auto row = [](int width) {
            return test::makeTGA(2, static_cast<uint16_t>(width), 1, 8 * 3, 0x20, Bytes(width * 3, '\x40'));
        };
        // One image object takes both rows: exactly at the limit it must load, and one pixel wider
        // it must be refused, even after the earlier success.
        Image* image = new Image();
        EXPECT_TRUE(image->initWithData(test::bytesOf(row(limit)), static_cast<ssize_t>(row(limit).size())));
        EXPECT_FALSE(
            image->initWithData(test::bytesOf(row(limit + 1)), static_cast<ssize_t>(row(limit + 1).size())));
        image->release();
    }
    // Drops the probed singleton so that its values do not carry over into later tests.
    Configuration::destroyInstance();
}

// 64x64 and 12x8 consist of whole blocks; 6x6 and 5x3 cut through blocks at the right and bottom
// edges.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockDecoderGL,
                         ::testing::Values(std::make_pair(64, 64), std::make_pair(12, 8),
                                           std::make_pair(6, 6), std::make_pair(5, 3)));

}  // namespace
}  // namespace ember

// ember-render-check: draws coloured and textured quads at global z -1, 0 and +1 through the renderer
// into a headless GL context and writes the frame as a PNG.
//
//     ember-render-check [output.png]     (default: render-check.png)
//
// The frame, 128 x 128 over a (32, 32, 32) background, GL coordinates (origin bottom left):
//   z -1  red quad over x 16..80, y 16..80
//   z  0  a 2 x 2 texture (yellow, cyan / magenta, white from the bottom row up) over x 48..112, y 48..112,
//         and a blue triangle (8, 96), (40, 96), (24, 124)
//   z +1  green at half alpha (premultiplied) over x 64..120, y 8..40
// Exit status 0 on success, 1 when no GL context can be made or the file cannot be written.
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/HeadlessGLContext.h"
#include "ember/platform/ios/EngineBindings.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLProgramStateCache.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/TrianglesCommand.h"

namespace {

constexpr int kSize = 128;

class OrthographicEnvironment : public ember::RenderEnvironment {
public:
    OrthographicEnvironment() {
        ember::Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1024, 1024, &_projection);
    }
    const ember::Mat4& getProjectionMatrix() const override { return _projection; }

private:
    ember::Mat4 _projection;
};

ember::TexturedQuad quad(float x, float y, float w, float h, ember::Color4B color) {
    ember::TexturedQuad q;
    q.tl = {{x, y + h, 0}, color, {0, 1}};
    q.bl = {{x, y, 0}, color, {0, 0}};
    q.tr = {{x + w, y + h, 0}, color, {1, 1}};
    q.br = {{x + w, y, 0}, color, {1, 0}};
    return q;
}

GLuint texture(int width, int height, const std::vector<ember::Color4B>& texels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    ember::GL::bindTexture2D(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

bool writeRows(png_structp png, png_infop info, FILE* file, const std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

// GL rows run bottom to top; PNG rows top to bottom.
bool writePng(const std::string& path, std::vector<unsigned char>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::vector<png_bytep> rows(kSize);
    for (int y = 0; y < kSize; ++y) rows[y] = pixels.data() + static_cast<size_t>(kSize - 1 - y) * kSize * 4;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && writeRows(png, info, file, rows);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    const std::string output = argc > 1 ? argv[1] : "render-check.png";
    std::unique_ptr<ember::host::HeadlessGLContext> context =
        ember::host::HeadlessGLContext::create(kSize, kSize);
    if (!context) {
        std::fprintf(stderr, "ember-render-check: no OpenGL ES 2 context (EGL and GLES are needed)\n");
        return 1;
    }

    // The director installs its own render environment when it is made (the program cache makes it on
    // first use): make it first, so that this one stays in force.
    ember::Director::getInstance();
    OrthographicEnvironment environment;
    ember::RenderEnvironment::set(&environment);
    ember::RenderState::StateBlock::createDefault();
    ember::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    int status = 0;
    {
        auto renderer = std::make_unique<ember::Renderer>();
        renderer->prepareGLResources();
        renderer->setDepthTest(false);
        renderer->setClearColor(ember::Color4F(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1));
        renderer->clear();

        const GLuint white = texture(1, 1, {ember::Color4B::WHITE});
        const GLuint checker = texture(2, 2,
                                       {ember::Color4B(255, 255, 0, 255), ember::Color4B(0, 255, 255, 255),
                                        ember::Color4B(255, 0, 255, 255), ember::Color4B::WHITE});
        ember::GLProgramState* state = ember::GLProgramState::getForProgramKey(
            ember::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (!state) {
            std::fprintf(stderr, "ember-render-check: the sprite program is not available\n");
            return 1;
        }

        const ember::TexturedQuad red = quad(16, 16, 64, 64, ember::Color4B(255, 0, 0, 255));
        const ember::TexturedQuad textured = quad(48, 48, 64, 64, ember::Color4B::WHITE);
        const ember::TexturedQuad green = quad(64, 8, 56, 32, ember::Color4B(0, 128, 0, 128));
        ember::TexturedVertex triangle[3] = {{{8, 96, 0}, ember::Color4B(0, 0, 255, 255), {0, 0}},
                                             {{40, 96, 0}, ember::Color4B(0, 0, 255, 255), {0, 0}},
                                             {{24, 124, 0}, ember::Color4B(0, 0, 255, 255), {0, 0}}};
        unsigned short triangleIndices[3] = {0, 1, 2};
        ember::TrianglesCommand::TriangleList list;
        list.verts = triangle;
        list.indices = triangleIndices;
        list.vertCount = 3;
        list.indexCount = 3;

        const ember::BlendFunc blend = ember::BlendFunc::PREMULTIPLIED;
        ember::QuadCommand front, middle, back;
        ember::TrianglesCommand blue;
        front.init(1, white, state, blend, const_cast<ember::TexturedQuad*>(&green), 1, ember::Mat4::IDENTITY,
                   0);
        middle.init(0, checker, state, blend, const_cast<ember::TexturedQuad*>(&textured), 1,
                    ember::Mat4::IDENTITY, 0);
        blue.init(0, white, state, blend, list, ember::Mat4::IDENTITY, 0);
        back.init(-1, white, state, blend, const_cast<ember::TexturedQuad*>(&red), 1, ember::Mat4::IDENTITY,
                  0);
        // Queued front to back: the renderer's buckets put them back to front.
        renderer->addCommand(&front);
        renderer->addCommand(&middle);
        renderer->addCommand(&blue);
        renderer->addCommand(&back);
        renderer->render();

        std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (!writePng(output, pixels)) {
            std::fprintf(stderr, "ember-render-check: cannot write %s\n", output.c_str());
            status = 1;
        } else {
            std::printf("ember-render-check: wrote %s (%d x %d, %zd draw calls)\n", output.c_str(), kSize,
                        kSize, renderer->getDrawnBatches());
        }
        ember::GL::deleteTexture(white);
        ember::GL::deleteTexture(checker);
    }
    ember::GLProgramCache::destroyInstance();
    ember::GLProgramStateCache::destroyInstance();
    ember::RenderState::StateBlock::destroyDefault();
    ember::RenderEnvironment::set(nullptr);
    return status;
}

// The renderer's fast paths draw the same pixels as the plain path, and a steady frame's counts stay
// exact: its draw calls are its material runs, it allocates nothing, and its GL calls repeat.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/FrameBuffer.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramCache.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/MeshCommand.h"
#include "ember/renderer/RenderState.h"
#include "ember/renderer/RenderTarget.h"
#include "ember/renderer/RenderTargetDepthStencil.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureCache.h"
#include "ember/renderer/VisitQuadPool.h"
#include "ember/scene/Camera.h"
#include "ember/scene/CameraBackgroundBrush.h"
#include "ember/scene/CameraBackgroundDepthBrush.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Physics3DObject.h"
#include "ember/scene/Physics3DShape.h"
#include "ember/scene/Physics3DWorld.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "tests/scene/HeadlessDirectorTest.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GLInterposer.h"

namespace ember {
namespace {

using test::AllocationCounter;
using test::GLCallCounter;

constexpr int kWidth = 192;
constexpr int kHeight = 128;
constexpr int kTargetSize = 64;

// A sprite queued as a 3-D command: drawn in a 3-D bucket, testing depth.
class DepthTestedSprite : public Sprite {
public:
    static DepthTestedSprite* create(Texture2D* texture) {
        return createAutoreleased(new (std::nothrow) DepthTestedSprite(),
                                  static_cast<bool (Sprite::*)(Texture2D*)>(&Sprite::initWithTexture), texture);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        Sprite::draw(renderer, transform, flags | FLAGS_RENDER_AS_3D);
    }
};

// A sprite queued as an opaque 3-D command: drawn in the opaque 3-D bucket, testing and writing depth.
class DepthWritingSprite : public Sprite {
public:
    static DepthWritingSprite* create(Texture2D* texture) {
        return createAutoreleased(new (std::nothrow) DepthWritingSprite(),
                                  static_cast<bool (Sprite::*)(Texture2D*)>(&Sprite::initWithTexture), texture);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _trianglesCommand.setTransparent(false);
        Sprite::draw(renderer, transform, flags | FLAGS_RENDER_AS_3D);
    }
};

// Switches the renderer's 2-D depth testing when the cameras it is seen by visit it, or, given a global
// order, with a command drawn in that order's bucket.
class DepthTestSwitch : public Node {
public:
    static DepthTestSwitch* create(bool on, uint16_t cameraMask) {
        auto* node = new (std::nothrow) DepthTestSwitch();
        node->_on = on;
        node->setCameraMask(cameraMask);
        node->autorelease();
        return node;
    }
    static DepthTestSwitch* createDrawn(bool on, float globalOrder) {
        DepthTestSwitch* node = create(on, 1);
        node->_drawn = true;
        node->setGlobalZOrder(globalOrder);
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        if (!_drawn) {
            renderer->setDepthTest(_on);
            return;
        }
        _command.init(_globalZOrder, transform, 0);
        _command.func = [renderer, on = _on] { renderer->setDepthTest(on); };
        renderer->addCommand(&_command);
    }

private:
    bool _on = false;
    bool _drawn = false;
    CustomCommand _command;
};

// Clears the screen's frame buffer to the depth given, with a command drawn in the render of the cameras
// it is seen by.
class ScreenClear : public Node {
public:
    static ScreenClear* create(float depth, uint16_t cameraMask) {
        auto* node = new (std::nothrow) ScreenClear();
        node->_depth = depth;
        node->setCameraMask(cameraMask);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _command.init(_globalZOrder, transform, 0);
        _command.func = [depth = _depth] {
            experimental::FrameBuffer* screen = experimental::FrameBuffer::getDefault(nullptr);
            const float before = screen->getClearDepth();
            screen->setClearDepth(depth);
            screen->clear();
            screen->setClearDepth(before);
        };
        renderer->addCommand(&_command);
    }

private:
    float _depth = 1.0f;
    CustomCommand _command;
};

// A program state of its own (the shared ones must not take this mesh's attribute pointers).
class OwnProgramState : public GLProgramState {
public:
    static GLProgramState* create(const char* key) {
        auto* state = new (std::nothrow) OwnProgramState();
        state->init(GLProgramCache::getInstance()->getProgram(key));
        state->autorelease();
        return state;
    }
};

// A mesh drawn in a 2-D bucket, whose state block, as any bound block does, turns the depth test on for
// what its bucket draws after it: of no triangles, or a red square of the size given that writes depth.
class DepthTestingMesh : public Node {
public:
    static DepthTestingMesh* create(float size = 0) {
        auto* node = new (std::nothrow) DepthTestingMesh();
        node->_size = size;
        node->autorelease();
        return node;
    }
    ~DepthTestingMesh() override {
        if (_buffers[0]) glDeleteBuffers(2, _buffers);
        if (_state) _state->release();
        _block->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        if (_size > 0 && !_state) makeSquare();
        _command.init(0, 0, _state, _block, _buffers[0], _buffers[1], GL_TRIANGLES, GL_UNSIGNED_SHORT,
                      _size > 0 ? 6 : 0, transform, 0);
        renderer->addCommand(&_command);
    }

private:
    DepthTestingMesh() : _block(RenderState::StateBlock::create()) { _block->retain(); }
    void makeSquare() {
        _block->setDepthWrite(true);
        const float h = _size / 2;
        const Color4B red(255, 0, 0, 255);
        const TexturedVertex corners[4] = {{Vec3(-h, h, 0), red, Tex2F()},
                                           {Vec3(-h, -h, 0), red, Tex2F()},
                                           {Vec3(h, h, 0), red, Tex2F()},
                                           {Vec3(h, -h, 0), red, Tex2F()}};
        const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
        glGenBuffers(2, _buffers);
        glBindBuffer(GL_ARRAY_BUFFER, _buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        _state = OwnProgramState::create(GLProgram::SHADER_NAME_POSITION_COLOR);
        _state->retain();
        _state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                                       reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, vertices)));
        _state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TexturedVertex),
                                       reinterpret_cast<GLvoid*>(offsetof(TexturedVertex, colors)));
    }

    float _size = 0;
    RenderState::StateBlock* _block;
    GLProgramState* _state = nullptr;
    GLuint _buffers[2] = {0, 0};
    MeshCommand _command;
};
class RendererFramesTest : public test::HeadlessDirectorTest {
protected:
    RendererFramesTest() : HeadlessDirectorTest(kWidth, kHeight) {}

    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        view->setDesignResolutionSize(kWidth, kHeight, GLView::ResolutionPolicy::STRETCH);
        director->setProjection(Director::Projection::TWO_D);
    }

    // A disc with a soft rim (premultiplied, so blended with ONE) or an opaque checker (straight alpha).
    Texture2D* makeTexture(bool disc) {
        const int size = disc ? 32 : 16;
        std::vector<unsigned char> pixels(static_cast<size_t>(size * size * 4));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                unsigned char* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
                if (disc) {
                    const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                    const int alpha = d < 144 ? 255 : d < 256 ? (256 - d) * 2 : 0;
                    p[0] = static_cast<unsigned char>(alpha);
                    p[1] = static_cast<unsigned char>(alpha * 3 / 4);
                    p[2] = static_cast<unsigned char>(alpha / 4);
                    p[3] = static_cast<unsigned char>(alpha);
                } else {
                    const bool dark = ((x / 4) + (y / 4)) % 2 != 0;
                    p[0] = dark ? 40 : 200;
                    p[1] = dark ? 90 : 220;
                    p[2] = dark ? 160 : 60;
                    p[3] = 255;
                }
            }
        }
        auto* image = new Image();
        image->initWithPixels(pixels.data(), static_cast<ssize_t>(pixels.size()), size, size, 8, disc);
        Texture2D* texture = director->getTextureCache()->addImage(image, disc ? "frames-disc" : "frames-checker");
        image->release();
        return texture;
    }

    // A sprite of the mix: tint, opacity, z order, flips and rotation from the generator.
    Sprite* mixedSprite(Texture2D* texture, std::mt19937* random) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        std::mt19937& r = *random;
        sprite->setPosition(static_cast<float>(r() % kWidth), static_cast<float>(r() % kHeight));
        switch (r() % 4) {
            case 0:
                sprite->setColor(Color3B(255, static_cast<uint8_t>(r() % 256), 128));
                break;
            case 1:
                sprite->setOpacity(static_cast<uint8_t>(64 + r() % 160));
                break;
            default:
                break;  // untinted
        }
        sprite->setLocalZOrder(static_cast<int>(r() % 5) - 2);
        sprite->setFlippedX(r() % 3 == 0);
        sprite->setFlippedY(r() % 5 == 0);
        if (r() % 4 == 0) sprite->setRotation(static_cast<float>(r() % 360));
        return sprite;
    }

    // 1,360 overlapping sprites of two textures in mixed runs, 200 of them in a batch node, 300 of them
    // scaled up or down, 60 of other global orders, and 100 drawn by a second camera into a texture.
    void buildScene() {
        Texture2D* disc = makeTexture(true);
        Texture2D* checker = makeTexture(false);
        scene = Scene::create();
        std::mt19937 random(7);
        for (int i = 0; i < 700; ++i) scene->addChild(mixedSprite((i / 25) % 3 == 2 ? checker : disc, &random));
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(disc, 200);
        batch->setLocalZOrder(1);
        for (int i = 0; i < 200; ++i) batch->addChild(mixedSprite(disc, &random));
        scene->addChild(batch);
        // Small sprites among larger opaque checkers, which paint over some of them wholly.
        std::mt19937 more(11);
        for (int i = 0; i < 300; ++i) {
            Sprite* sprite = mixedSprite(i % 3 ? checker : disc, &more);
            sprite->setScale(i % 3 ? (i % 2 ? 1.5f : 0.3f) : 0.25f);
            scene->addChild(sprite);
        }
        // Sprites of global orders behind and in front of the rest, queued among them and sorted.
        for (int i = 0; i < 60; ++i) {
            Sprite* sprite = mixedSprite(i % 2 ? checker : disc, &more);
            sprite->setGlobalZOrder(i % 3 == 0 ? -1.0f : static_cast<float>(1 + i % 4));
            scene->addChild(sprite);
        }

        target = experimental::FrameBuffer::create(1, kTargetSize, kTargetSize);
        ASSERT_NE(target, nullptr);
        experimental::RenderTarget* texture = experimental::RenderTarget::create(kTargetSize, kTargetSize);
        ASSERT_NE(texture, nullptr);
        target->attachRenderTarget(texture);
        target->setClearColor(Color4F(0, 0, 0, 1));
        Camera* camera = Camera::create();
        camera->setCameraFlag(2);
        camera->setFrameBufferObject(target);
        scene->addChild(camera);
        for (int i = 0; i < 100; ++i) {
            Sprite* sprite = mixedSprite(i % 2 ? checker : disc, &random);
            sprite->setCameraMask(2);
            scene->addChild(sprite);
        }
        director->runWithScene(scene);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The screen's pixels, then the texture's.
    std::vector<uint8_t> framePixels() {
        std::vector<uint8_t> pixels = view->readPixels();
        target->bind();
        std::vector<uint8_t> texture(static_cast<size_t>(kTargetSize * kTargetSize * 4));
        glReadPixels(0, 0, kTargetSize, kTargetSize, GL_RGBA, GL_UNSIGNED_BYTE, texture.data());
        experimental::FrameBuffer::bindDefault();
        pixels.insert(pixels.end(), texture.begin(), texture.end());
        return pixels;
    }

    // 300 opaque checkers at twice their size, lying deep enough for the occlusion pass.
    Scene* deepCheckers(Texture2D* checker) {
        Scene* deep = Scene::create();
        std::mt19937 random(3);
        for (int i = 0; i < 300; ++i) {
            Sprite* sprite = Sprite::createWithTexture(checker);
            sprite->setPosition(static_cast<float>(random() % kWidth), static_cast<float>(random() % kHeight));
            sprite->setScale(2);
            deep->addChild(sprite);
        }
        return deep;
    }

    // Runs the scene, or replaces the one a case before ran.
    void show(Scene* next, bool* running) {
        if (*running) {
            director->replaceScene(next);
        } else {
            director->runWithScene(next);
            *running = true;
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    struct FastAndPlain {
        uint64_t fastMasks = 0, plainMasks = 0;
        std::vector<uint8_t> fast, plain;
        // The cores are drawn with colour writes off.
        bool passRan() const { return fastMasks > plainMasks; }
        size_t differingBytes() const {
            if (fast.size() != plain.size()) return std::max(fast.size(), plain.size());
            size_t differing = 0;
            for (size_t i = 0; i < fast.size(); ++i) differing += fast[i] != plain[i];
            return differing;
        }
    };

    // A steady frame drawn with the fast paths, then again by the plain path.
    FastAndPlain drawFastAndPlain() {
        Renderer* renderer = director->getRenderer();
        FastAndPlain frames;
        frame();
        frame();
        GLCallCounter calls;
        frame();
        frames.fastMasks = calls["glColorMask"];
        frames.fast = view->readPixels();
        renderer->setFastPathsEnabled(false);
        calls.reset();
        frame();
        frames.plainMasks = calls["glColorMask"];
        renderer->setFastPathsEnabled(true);
        frames.plain = view->readPixels();
        return frames;
    }

    Scene* scene = nullptr;
    experimental::FrameBuffer* target = nullptr;
};

TEST_F(RendererFramesTest, FastPathsDrawTheSameFramesAsThePlainPath) {
    buildScene();
    if (HasFatalFailure()) return;
    Renderer* renderer = director->getRenderer();
    std::vector<uint8_t> frames[2];
    ssize_t untinted[2] = {0, 0};
    ssize_t draws[2] = {0, 0};
    ssize_t hidden[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        renderer->setFastPathsEnabled(pass == 0);
        frame();
        frame();
        frames[pass] = framePixels();
        untinted[pass] = renderer->getDrawnUntintedBatches();
        draws[pass] = renderer->getDrawnBatches();
        hidden[pass] = renderer->getHiddenCommands();
    }
    renderer->setFastPathsEnabled(true);
    EXPECT_GT(untinted[0], 0) << "the fast path was never taken";
    EXPECT_EQ(untinted[1], 0);
    EXPECT_GT(hidden[0], 0) << "no sprite was left out under later opaque ones";
    EXPECT_EQ(hidden[1], 0);
    // The occlusion pass draws the cores of runs whose sprites all have one, before the runs.
    EXPECT_GT(draws[0], draws[1]) << "no core was drawn";
    ASSERT_EQ(frames[0].size(), frames[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) differing += frames[0][i] != frames[1][i];
    EXPECT_EQ(differing, 0u) << "bytes differ between the fast and the plain path";
    // The scene really covers the screen and the texture with more than one colour.
    EXPECT_NE(frames[0][0], frames[0][(kWidth * kHeight / 2 + kWidth / 3) * 4]);
}

TEST_F(RendererFramesTest, ASteadyFrameDrawsItsRunsAllocatesNothingAndRepeatsItsGLCalls) {
    buildScene();
    if (HasFatalFailure()) return;
    Renderer* renderer = director->getRenderer();
    for (int i = 0; i < 3; ++i) frame();

    GLCallCounter calls;
    size_t allocations = 0;
    {
        AllocationCounter counter;
        frame();
        allocations = counter.allocations();
    }
    const ssize_t drawn = renderer->getDrawnBatches();
    EXPECT_EQ(allocations, 0u) << "a steady frame allocated";
    EXPECT_EQ(static_cast<uint64_t>(drawn), calls["glDrawElements"] + calls["glDrawArrays"])
        << "every draw call is counted: " << calls.describe();
    EXPECT_EQ(calls["glBufferData"], 0u) << "no buffer is re-created in a steady frame";

    const std::string once = calls.describe();
    calls.reset();
    frame();
    EXPECT_EQ(calls.describe(), once) << "a repeated frame makes other GL calls";
    EXPECT_EQ(renderer->getDrawnBatches(), drawn);
}

// More sprites than the renderer keeps in one block of visit quads, small and several deep: the same
// frame as the plain path's, with most of them left out.
TEST_F(RendererFramesTest, MoreSpritesThanABlockOfVisitQuadsDrawTheSameFrame) {
    Texture2D* disc = makeTexture(true);
    Texture2D* checker = makeTexture(false);
    scene = Scene::create();
    std::mt19937 random(5);
    constexpr int kSprites = 3 * VisitQuadPool::BLOCK / 2 + 300;
    for (int i = 0; i < kSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(i % 4 ? checker : disc);
        sprite->setPosition(static_cast<float>(random() % kWidth), static_cast<float>(random() % kHeight));
        sprite->setScale(i % 4 ? 0.75f : 0.5f);
        scene->addChild(sprite);
    }
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    Renderer* renderer = director->getRenderer();
    frame();
    frame();
    const std::vector<uint8_t> fast = view->readPixels();
    const ssize_t hidden = renderer->getHiddenCommands();
    renderer->setFastPathsEnabled(false);
    frame();
    renderer->setFastPathsEnabled(true);
    EXPECT_GT(hidden, kSprites / 2);
    EXPECT_TRUE(fast == view->readPixels()) << "the frame differs from the plain path's";
}

// Culling asks the environment once a frame: a sprite just left of the screen is culled until the
// camera moves so that it shows, and again once the camera moves back.
TEST_F(RendererFramesTest, SpritesAreCulledThroughTheCameraAsItIsInEachFrame) {
    Texture2D* checker = makeTexture(false);
    scene = Scene::create();
    Sprite* sprite = Sprite::createWithTexture(checker);
    // 16 wide, its centre at -9: one point outside the screen grown by its half width.
    sprite->setPosition(-9, 60);
    scene->addChild(sprite);
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    const Vec3 home = camera->getPosition3D();
    Renderer* renderer = director->getRenderer();
    const auto drawn = [&] {
        frame();
        return renderer->getDrawnBatches();
    };
    EXPECT_EQ(drawn(), 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    camera->setPosition3D(home + Vec3(-4, 0, 0));
    EXPECT_EQ(drawn(), 1);
    EXPECT_TRUE(sprite->isInsideBounds());
    camera->setPosition3D(home);
    EXPECT_EQ(drawn(), 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    // Without the camera moving, a sprite moving in is seen at once.
    sprite->setPositionX(-7);
    EXPECT_EQ(drawn(), 1);
}

// A sprite is left out only when a later opaque sprite's core paints over every pixel it reaches: each
// case puts an opaque 8 x 8 sprite under an opaque 16 x 16 one (its core 14 x 14), changes one thing,
// and counts what was left out; the frame is the plain path's either way.
TEST_F(RendererFramesTest, ASpriteIsLeftOutOnlyWhereALaterOpaqueCorePaintsOverAllOfIt) {
    struct Case {
        const char* name;
        std::function<void(Sprite* top, Sprite* bottom)> change;
        bool layerBetween;
        bool threeD;
        ssize_t hidden;
    };
    const Case cases[] = {
        {"under the core", [](Sprite*, Sprite*) {}, false, false, 1},
        {"under the core, perspective", [](Sprite*, Sprite*) {}, false, true, 1},
        {"reaching past the top", [](Sprite*, Sprite* bottom) { bottom->setPositionX(66); }, false, false, 0},
        {"top tinted", [](Sprite* top, Sprite*) { top->setColor(Color3B(255, 200, 200)); }, false, false, 0},
        {"top not quite opaque", [](Sprite* top, Sprite*) { top->setOpacity(254); }, false, false, 0},
        {"top turned 45 degrees", [](Sprite* top, Sprite*) { top->setRotation(45); }, false, false, 0},
        {"top turned 90 degrees", [](Sprite* top, Sprite*) { top->setRotation(90); }, false, false, 1},
        {"top blended otherwise", [](Sprite* top, Sprite*) { top->setBlendFunc({1, 1}); }, false, false, 0},
        {"bottom turned and tinted", [](Sprite*, Sprite* bottom) {
             bottom->setRotation(30);
             bottom->setColor(Color3B(0, 0, 255));
         },
         false, false, 1},
        {"a layer drawn between", [](Sprite*, Sprite*) {}, true, false, 0},
    };
    Texture2D* checker = makeTexture(false);
    scene = Scene::create();
    director->runWithScene(scene);
    Renderer* renderer = director->getRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->setProjection(c.threeD ? Director::Projection::THREE_D : Director::Projection::TWO_D);
        scene->removeAllChildren();
        Sprite* bottom = Sprite::createWithTexture(checker);
        bottom->setScale(0.5f);
        bottom->setPosition(60, 60);
        scene->addChild(bottom);
        if (c.layerBetween) scene->addChild(LayerColor::create(Color4B(0, 0, 0, 0)));
        Sprite* top = Sprite::createWithTexture(checker);
        top->setPosition(60, 60);
        scene->addChild(top);
        c.change(top, bottom);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        frame();
        const ssize_t hidden = renderer->getHiddenCommands();
        const std::vector<uint8_t> fast = view->readPixels();
        renderer->setFastPathsEnabled(false);
        frame();
        renderer->setFastPathsEnabled(true);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_TRUE(fast == view->readPixels()) << "the frame differs from the plain path's";
    }
}

// The occlusion pass draws opaque cores first, depth only, and their sprites through a program that
// rewrites depth: each case puts, over 300 opaque checkers lying several deep (3-D cases: through the
// director's perspective), something that program would draw otherwise than the plain one (clipped in
// depth, or not flat to the screen), or something that tests depth later in the frame. The cores are
// drawn, and the frame is the plain path's.
TEST_F(RendererFramesTest, DepthClippedSpritesAndLaterDepthTestsSeeThePlainDepths) {
    struct Case {
        const char* name;
        bool threeD;
        std::function<void(Scene* scene, Texture2D* checker)> add;
    };
    Texture2D* checker = makeTexture(false);
    Texture2D* disc = makeTexture(true);
    // Over the checkers, after a disc (so that the checkers keep their run), a large checker at that
    // place.
    const auto checkerAt = [disc](const Vec3& position, float scale, const Vec3& rotation = Vec3()) {
        return [disc, position, scale, rotation](Scene* scene, Texture2D* checker) {
            Sprite* separator = Sprite::createWithTexture(disc);
            separator->setPosition(8, 8);
            scene->addChild(separator);
            Sprite* sprite = Sprite::createWithTexture(checker);
            sprite->setPosition3D(position);
            sprite->setRotation3D(rotation);
            sprite->setScale(scale);
            scene->addChild(sprite);
        };
    };
    // A camera drawn after the default one, seeing camera mask 2, with no brush or the one given.
    const auto laterCamera = [](Scene* scene, CameraBackgroundBrush* brush) {
        Camera* camera = Camera::create();
        camera->setCameraFlag(2);
        camera->setDepth(1);
        camera->setBackgroundBrush(brush);
        scene->addChild(camera);
    };
    // Behind the checkers but inside the depth range, where the made-up depths of late cores are
    // nearer; seen by the later camera.
    const Vec3 behind(kWidth / 2.0f, kHeight / 2.0f, -60);
    const auto addBehind = [behind](Scene* scene, Sprite* sprite) {
        sprite->setPosition3D(behind);
        sprite->setScale(4);
        sprite->setCameraMask(2);
        scene->addChild(sprite);
    };
    const Case cases[] = {
        {"beyond the far plane, 2-D", false, checkerAt(Vec3(96, 64, -1500), 4)},
        {"in front of the near plane, 2-D", false, checkerAt(Vec3(96, 64, 1500), 4)},
        {"beyond the far plane, 3-D", true, checkerAt(Vec3(96, 64, -300), 8)},
        {"in front of the near plane, 3-D", true, checkerAt(Vec3(96, 64, 105), 1)},
        {"a floor tilted past the far plane", true, checkerAt(Vec3(96, 40, 0), 10, Vec3(-70, 0, 0))},
        {"a floor tilted inside the depth range", true, checkerAt(Vec3(96, 64, 0), 4, Vec3(-50, 0, 0))},
        {"beyond the far plane, through a 2-D camera turned aside", false,
         [&](Scene* scene, Texture2D* checker) {
             scene->getDefaultCamera()->setRotation3D(Vec3(0, 4, 0));
             checkerAt(Vec3(96, 64, -1500), 4)(scene, checker);
         }},
        {"a later camera without a brush draws a 3-D sprite", true,
         [&](Scene* scene, Texture2D* checker) {
             laterCamera(scene, nullptr);
             addBehind(scene, DepthTestedSprite::create(checker));
         }},
        {"a later camera with a brush at depth 0.5 draws a 3-D sprite", true,
         [&](Scene* scene, Texture2D* checker) {
             laterCamera(scene, CameraBackgroundBrush::createDepthBrush(0.5f));
             addBehind(scene, DepthTestedSprite::create(checker));
         }},
        {"a later camera without a brush tests 2-D depth", true,
         [&](Scene* scene, Texture2D* checker) {
             laterCamera(scene, nullptr);
             scene->addChild(DepthTestSwitch::create(false, 1));
             scene->addChild(DepthTestSwitch::create(true, 2));
             addBehind(scene, Sprite::createWithTexture(checker));
         }},
        {"a command behind the checkers switches 2-D depth testing on", true,
         [&](Scene* scene, Texture2D* checker) {
             for (Node* child : scene->getChildren())
                 if (dynamic_cast<Sprite*>(child)) child->setGlobalZOrder(-1);
             scene->addChild(DepthTestSwitch::createDrawn(true, -1));
             scene->addChild(DepthTestSwitch::createDrawn(false, 1));
             Sprite* sprite = Sprite::createWithTexture(checker);
             sprite->setPosition3D(behind);
             sprite->setScale(4);
             scene->addChild(sprite);
         }},
        {"the physics world's lines", true,
         [&](Scene* scene, Texture2D*) {
             Physics3DWorld* world = Physics3DWorld::create(Vec3());
             scene->setPhysics3DWorld(world);
             Mat4 at;
             Mat4::createTranslation(behind.x, behind.y, behind.z, &at);
             world->addObject(Physics3DObject::createRigidBody(Physics3DShape::box(Vec3(24, 24, 8)), 0, at));
             world->setDebugDrawEnable(true);
         }},
        {"checkers deep enough for cores, then tinted ones, behind a mesh that writes depth", true,
         [&](Scene* scene, Texture2D* checker) {
             DepthTestingMesh* mesh = DepthTestingMesh::create(64);
             mesh->setPosition3D(Vec3(96, 64, 20));
             scene->addChild(mesh);
             std::mt19937 random(9);
             for (int i = 0; i < 312; ++i) {
                 if (i == 300) {
                     Sprite* separator = Sprite::createWithTexture(disc);
                     separator->setPosition(8, 8);
                     scene->addChild(separator);
                 }
                 Sprite* sprite = Sprite::createWithTexture(checker);
                 sprite->setPosition(static_cast<float>(random() % kWidth), static_cast<float>(random() % kHeight));
                 sprite->setScale(2);
                 if (i >= 300) sprite->setColor(Color3B(255, 128, 128));
                 scene->addChild(sprite);
             }
         }},
        {"tinted checkers after a mesh's state", true,
         [&](Scene* scene, Texture2D* checker) {
             scene->addChild(DepthTestingMesh::create());
             for (int i = 0; i < 12; ++i) {
                 Sprite* sprite = Sprite::createWithTexture(checker);
                 sprite->setPosition3D(Vec3(static_cast<float>(16 * i), static_cast<float>(10 * i), -60));
                 sprite->setScale(2);
                 sprite->setColor(Color3B(255, 128, 128));
                 scene->addChild(sprite);
             }
         }},
    };
    Renderer* renderer = director->getRenderer();
    bool running = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->setProjection(c.threeD ? Director::Projection::THREE_D : Director::Projection::TWO_D);
        scene = deepCheckers(checker);
        c.add(scene, checker);
        show(scene, &running);
        const FastAndPlain frames = drawFastAndPlain();
        renderer->setDepthTest(false);
        EXPECT_TRUE(frames.passRan()) << "the occlusion pass did not run";
        EXPECT_EQ(frames.differingBytes(), 0u) << "bytes differ between the fast and the plain path";
    }
}

// A camera drawing into a frame buffer of its own with a depth target: each frame starts from that frame
// buffer's clear, so a sprite the second frame draws behind where the first frame's lay shows.
TEST_F(RendererFramesTest, ACameraFrameBufferStartsEachFrameFromItsClearDepth) {
    Texture2D* checker = makeTexture(false);
    scene = Scene::create();
    target = experimental::FrameBuffer::create(1, kTargetSize, kTargetSize);
    ASSERT_NE(target, nullptr);
    target->attachRenderTarget(experimental::RenderTarget::create(kTargetSize, kTargetSize));
    target->attachDepthStencilTarget(experimental::RenderTargetDepthStencil::create(kTargetSize, kTargetSize));
    target->setClearColor(Color4F(0, 0, 1, 1));
    Camera* camera = Camera::create();
    camera->setCameraFlag(2);
    camera->setFrameBufferObject(target);
    scene->addChild(camera);
    DepthWritingSprite* sprite = DepthWritingSprite::create(checker);
    sprite->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    sprite->setScale(4);
    sprite->setCameraMask(2);
    scene->addChild(sprite);
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // The target's pixels of the sprite (its colours all have green), of the sprite tinted red (green 0,
    // red not) and of the clear colour.
    const auto count = [this] {
        std::vector<uint8_t> pixels = framePixels();
        pixels.erase(pixels.begin(), pixels.end() - kTargetSize * kTargetSize * 4);
        struct {
            int plain = 0, red = 0, clear = 0;
        } counts;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const uint8_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            counts.plain += g > 0;
            counts.red += r > 0 && g == 0 && b == 0;
            counts.clear += r == 0 && g == 0 && b == 255;
        }
        return counts;
    };
    frame();
    const auto first = count();
    EXPECT_GT(first.plain, 0);
    EXPECT_GT(first.clear, 0);
    EXPECT_EQ(first.red, 0);

    sprite->setPositionZ(-60);
    sprite->setColor(Color3B(255, 0, 0));
    frame();
    const auto second = count();
    EXPECT_EQ(second.red, first.plain) << "the first frame's depth hid the second frame's sprite";
    EXPECT_EQ(second.plain, 0);
    EXPECT_EQ(second.clear, first.clear);
}

// The screen's own frame buffer cleared to another depth than the renderer's: the occlusion pass, whose
// cores assume depth 1 under them, stays off, and what tests depth later meets the depth cleared (or
// the one the default camera's brush wrote over it). Over 300 opaque checkers lying deep enough for the
// pass, a later camera without a brush draws a red-tinted 3-D sprite behind them; the frame is the
// plain path's. A clear by a camera between the two (colour too), after the pass ran, leaves the depth
// it cleared to.
TEST_F(RendererFramesTest, TheScreenClearedToAnotherDepthKeepsTheOcclusionPassOff) {
    struct Case {
        const char* name;
        float clearDepth;
        bool brush;
        bool clearBetween;
        bool passRuns;
        bool redShows;
    };
    const Case cases[] = {
        {"cleared to 1", 1.0f, true, false, true, true},
        {"cleared to 0.5, the default camera without a brush", 0.5f, false, false, false, false},
        {"cleared to 0.5, the default camera's brush writing 1 over it", 0.5f, true, false, false, true},
        {"cleared to 0.5 by a camera between", 1.0f, true, true, true, false},
    };
    Texture2D* checker = makeTexture(false);
    experimental::FrameBuffer* screen = experimental::FrameBuffer::getDefault(nullptr);
    ASSERT_NE(screen, nullptr);
    director->setProjection(Director::Projection::THREE_D);
    bool running = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = deepCheckers(checker);
        if (!c.brush) scene->getDefaultCamera()->setBackgroundBrush(nullptr);
        Camera* later = Camera::create();
        later->setCameraFlag(2);
        later->setDepth(2);
        later->setBackgroundBrush(nullptr);
        scene->addChild(later);
        if (c.clearBetween) {
            Camera* between = Camera::create();
            between->setCameraFlag(4);
            between->setDepth(1);
            between->setBackgroundBrush(nullptr);
            scene->addChild(between);
            scene->addChild(ScreenClear::create(0.5f, 4));
        }
        Sprite* red = DepthTestedSprite::create(checker);
        red->setPosition3D(Vec3(kWidth / 2.0f, kHeight / 2.0f, -60));
        red->setScale(4);
        red->setColor(Color3B(255, 0, 0));
        red->setCameraMask(2);
        scene->addChild(red);
        show(scene, &running);
        screen->setClearDepth(c.clearDepth);
        const FastAndPlain frames = drawFastAndPlain();
        screen->setClearDepth(1.0f);

        EXPECT_EQ(frames.passRan(), c.passRuns);
        int reds = 0;
        const std::vector<uint8_t>& plain = frames.plain;
        for (size_t i = 0; i < plain.size(); i += 4) reds += plain[i] > 0 && plain[i + 1] == 0 && plain[i + 2] == 0;
        EXPECT_EQ(reds > 0, c.redShows) << reds << " red pixels";
        EXPECT_EQ(frames.differingBytes(), 0u) << "bytes differ between the fast and the plain path";
    }
}

// Three material runs: untinted discs, untinted checkers, then a tinted disc and untinted ones. Each run
// is one draw call. Where the sprites lie several deep, the checkers' run (its texture is opaque; the
// disc's opaque middle is too small) draws its cores first, one more call. The GL calls of a repeated
// frame are these, exactly.
struct RunsCase {
    const char* name;
    int perRun;
    float scale;
    ssize_t draws;
    const char* calls;
};

class RendererFramesRunsTest : public RendererFramesTest, public testing::WithParamInterface<RunsCase> {};

TEST_P(RendererFramesRunsTest, ThreeMaterialRunsAreThreeDrawCallsAndOneMoreForCoresWhereTheyLieDeep) {
    const RunsCase& c = GetParam();
    Texture2D* disc = makeTexture(true);
    Texture2D* checker = makeTexture(false);
    scene = Scene::create();
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < c.perRun; ++i) {
            Sprite* sprite = Sprite::createWithTexture(run == 1 ? checker : disc);
            sprite->setScale(c.scale);
            // Discs along the middle, checkers in a row above them, none hiding another.
            const float x = 24.0f + 144.0f * static_cast<float>(i) / static_cast<float>(c.perRun);
            sprite->setPosition(run == 1 ? x : x + 8.0f * static_cast<float>(run), run == 1 ? 108.0f : 48.0f);
            if (run == 2 && i == 0) sprite->setColor(Color3B(255, 128, 0));
            scene->addChild(sprite);
        }
    }
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    Renderer* renderer = director->getRenderer();
    for (int i = 0; i < 3; ++i) frame();

    GLCallCounter calls;
    frame();
    EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
    EXPECT_EQ(renderer->getDrawnUntintedBatches(), 2);
    EXPECT_EQ(renderer->getHiddenCommands(), 0);
    EXPECT_EQ(calls.describe(), c.calls);
    renderer->setFastPathsEnabled(false);
    frame();
    renderer->setFastPathsEnabled(true);
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
}

// The clears, the viewport asked once to find what later sprites paint over, the one vertex upload into
// the ring's next buffer (through a mapping), three runs each binding its texture and program, and the
// view's present. Each of the two clears asks the write masks of what it clears and the scissor test,
// and opens what is shut: the frame buffers' clear opens the depth mask the renderer's clear leaves off.
constexpr const char* kShallowRunsCalls =
    "glBindBuffer 3, glBindFramebuffer 8, glBindRenderbuffer 2, glBindTexture 2, glBindVertexArrayOES 2, "
    "glBlendFunc 2, glCheckFramebufferStatus 4, glClear 2, glClearColor 2, glClearDepthf 2, glClearStencil 1, "
    "glDepthMask 7, glDisable 6, glDiscardFramebufferEXT 1, glDrawElements 3, glEnable 3, glFlush 1, "
    "glFramebufferRenderbuffer 1, glGetBooleanv 6, glGetIntegerv 5, glGetRenderbufferParameteriv 2, "
    "glIsEnabled 6, glMapBufferOES 1, glUnmapBufferOES 1, glUseProgram 2, glViewport 1";
// The same, and the cores: their sub-data upload and the checkers' cores drawn depth only.
constexpr const char* kDeepRunsCalls =
    "glBindBuffer 3, glBindFramebuffer 8, glBindRenderbuffer 2, glBindTexture 4, glBindVertexArrayOES 2, "
    "glBlendFunc 3, glBufferSubData 1, glCheckFramebufferStatus 4, glClear 2, glClearColor 2, glClearDepthf 2, "
    "glClearStencil 1, glColorMask 2, glDepthFunc 2, glDepthMask 9, glDisable 9, glDiscardFramebufferEXT 1, "
    "glDrawElements 4, glEnable 6, glFlush 1, glFramebufferRenderbuffer 1, glGetBooleanv 6, glGetIntegerv 5, "
    "glGetRenderbufferParameteriv 2, glIsEnabled 6, glMapBufferOES 1, glUnmapBufferOES 1, glUseProgram 4, "
    "glViewport 1";

INSTANTIATE_TEST_SUITE_P(Depths, RendererFramesRunsTest,
                         testing::Values(RunsCase{"two sprites a run, one deep", 2, 1.0f, 3, kShallowRunsCalls},
                                         RunsCase{"twelve a run, twice the size", 12, 2.0f, 4, kDeepRunsCalls}),
                         [](const testing::TestParamInfo<RunsCase>& info) {
                             return std::string(info.param.perRun == 2 ? "Shallow" : "Deep");
                         });

}  // namespace
}  // namespace ember

/*
 * Drives layers and colour layers through the director, its event dispatcher and a GL surface, and
 * judges them by handler counts, reported properties and pixels read back. The event tests put a
 * CountingLayer into a running scene, dispatch hand-made touches or keys and compare its running
 * totals before and after a setting changes. The drawing tests build a tree under the scene from
 * runScene(), call renderScene() and compare samples with colours blended by hand. Order matters
 * in both: a listener hears nothing until its layer is in the running scene, and a changed node
 * shows in the pixels only after the next renderScene().
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "ember/core/EventKeyboard.h"
#include "ember/core/EventTouch.h"
#include "ember/core/Touch.h"
#include "ember/loop/Director.h"
#include "ember/renderer/Renderer.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Layer.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

using namespace ember;
using ember::test::colorNear;
using ember::test::kGLTestSize;

namespace {

// Size takes floats, hence the cast. The samples reach pixel (63, 63), so the surface has to stay
// at least 64 pixels on a side.
constexpr float kSize = static_cast<float>(kGLTestSize);

// Counts the handler calls that reach it.
class CountingLayer : public Layer {
public:
    static CountingLayer* create() {
        // With nothrow a failed allocation passes null to the helper instead of throwing.
        return createAutoreleased(new (std::nothrow) CountingLayer(), &Layer::init);
    }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { ++touchesBegan; }
    // Counts first, then leaves the answer to the base class. That answer decides whether the
    // touch is claimed, so returning false here would also keep onTouchEnded() from being called.
    bool onTouchBegan(Touch* touch, Event* event) override {
        ++touchBegan;
        return Layer::onTouchBegan(touch, event);
    }
    void onTouchEnded(Touch*, Event*) override { ++touchEnded; }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { ++keysReleased; }
    int touchesBegan = 0;
    int touchBegan = 0;
    int touchEnded = 0;
    int keysReleased = 0;
};

class LayerTest : public test::SceneGLTest {
protected:
    // Sends finger 0 at (10, 10) in the given phase. Touch and event live on the stack, so a
    // handler must not keep either pointer past the dispatch. A BEGAN and a later ENDED are
    // separate calls that stand for the same finger.
    void sendTouch(EventTouch::EventCode code) {
        Touch touch;
        touch.setTouchInfo(0, 10, 10);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({&touch});
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    // Draws the scene through its cameras into the cleared surface.
};

TEST_F(LayerTest, LayersCoverTheWindowAndDescribeThemselves) {
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->getContentSize().equals(Size(kSize, kSize)));
    // The anchor is the centre, yet positions ignore it: setPosition() places the bottom-left
    // corner, which the pixel tests below depend on.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 3>");
    LayerColor* color = LayerColor::create();
    color->setTag(4);
    EXPECT_EQ(color->getDescription(), "<LayerColor | Tag = 4>");
    EXPECT_TRUE(color->getContentSize().equals(Size(kSize, kSize)));
    EXPECT_EQ(color->getBlendFunc(), BlendFunc::STRAIGHT);
    // Created without a colour, the layer starts fully transparent and shows nothing under
    // straight blending until it is given an opacity.
    EXPECT_EQ(color->getDisplayedOpacity(), 0);
    Scene* scene = Scene::create();
    EXPECT_TRUE(scene->getContentSize().equals(Size(kSize, kSize)));
}

TEST_F(LayerTest, TouchEnabledTwiceRegistersOneListener) {
    Scene* scene = runScene();
    CountingLayer* layer = CountingLayer::create();
    scene->addChild(layer);
    layer->setTouchEnabled(true);
    // A second registration would deliver the single touch below twice and bring the count to 2.
    layer->setTouchEnabled(true);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchesBegan, 1);

    // Counts are never reset, so a total still at 1 after another touch means the listener is
    // gone.
    layer->setTouchEnabled(false);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchesBegan, 1);
}

TEST_F(LayerTest, TouchModeReplacesTheListenerOnlyWhileEnabled) {
    Scene* scene = runScene();
    CountingLayer* layer = CountingLayer::create();
    scene->addChild(layer);
    layer->setTouchMode(Layer::TOUCH_MODE_ONE_BY_ONE);  // disabled: stored only
    EXPECT_EQ(layer->getTouchMode(), Layer::TOUCH_MODE_ONE_BY_ONE);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchBegan, 0);

    layer->setTouchEnabled(true);
    sendTouch(EventTouch::EventCode::BEGAN);
    sendTouch(EventTouch::EventCode::ENDED);
    // The default began handler claims the touch, so its end arrives too.
    EXPECT_EQ(layer->touchBegan, 1);
    EXPECT_EQ(layer->touchEnded, 1);
    EXPECT_EQ(layer->touchesBegan, 0);

    // Changing the mode while enabled swaps the listener at once. The old one must go, so
    // touchBegan stays at 1, and the new one must hear the next touch without another
    // setTouchEnabled().
    layer->setTouchMode(Layer::TOUCH_MODE_ALL_AT_ONCE);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchBegan, 1);
    EXPECT_EQ(layer->touchesBegan, 1);
}

TEST_F(LayerTest, ListenersFollowThePauseOfTheLayer) {
    Scene* scene = runScene();
    CountingLayer* layer = CountingLayer::create();
    // Enabled before the layer has a parent: the setting is kept, and addChild() to the running
    // scene is what lets events through, with no second enabling call.
    layer->setTouchEnabled(true);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchesBegan, 0);  // not running yet
    scene->addChild(layer);
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchesBegan, 1);
    layer->pause();
    sendTouch(EventTouch::EventCode::BEGAN);
    EXPECT_EQ(layer->touchesBegan, 1);
}

TEST_F(LayerTest, KeyboardListenerCallsTheVirtualHandlers) {
    Scene* scene = runScene();
    CountingLayer* layer = CountingLayer::create();
    scene->addChild(layer);
    // The keypad setter and the keyboard getter work on the same state, so either name can switch
    // it.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    // The false marks a release, which routes the event to onKeyReleased(). The same event object
    // is dispatched again after the listener is switched off.
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    director->getEventDispatcher()->dispatchEvent(&released);
    EXPECT_EQ(layer->keysReleased, 1);
    layer->setKeyboardEnabled(false);
    director->getEventDispatcher()->dispatchEvent(&released);
    EXPECT_EQ(layer->keysReleased, 1);
}

TEST_F(LayerTest, AListenerDroppedByTheDispatcherLeavesNothingDangling) {
    CountingLayer* layer = CountingLayer::create();
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    // The dispatcher drops its listeners without the layer being asked, so the layer still counts
    // all three inputs as enabled. Each setter below then has to remove a listener the dispatcher
    // no longer has, and a pointer the layer did not keep alive would be read after its release.
    director->getEventDispatcher()->removeAllEventListeners();
    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(layer->isAccelerometerEnabled());
}

TEST_F(LayerTest, ColourLayerDrawsWithStraightAlpha) {
    Scene* scene = runScene();
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    scene->addChild(layer);
    renderScene(scene);
    // 255 × 128/255 over black; the alpha channel blends the same way (128 × 128/255).
    EXPECT_TRUE(colorNear(pixelAt(0, 0), Color4B(128, 0, 0, 64)));
    // Opposite corners together show that the layer fills the surface. One batch of four vertices
    // means it is drawn as a single quad.
    EXPECT_TRUE(colorNear(pixelAt(63, 63), Color4B(128, 0, 0, 64)));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);
}

TEST_F(LayerTest, ContentSizeMovesOnlyTheFarCorners) {
    Scene* scene = runScene();
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255));
    layer->setPosition(8, 8);
    // From (8, 8) this covers x 8 to 23 and y 8 to 31. The samples take the first and last covered
    // pixels, then points just outside: 7 on the left, 25 and 33 one pixel beyond the far edges.
    layer->setContentSize(Size(16, 24));
    scene->addChild(layer);
    renderScene(scene);
    EXPECT_TRUE(colorNear(pixelAt(8, 8), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(23, 31), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(colorNear(pixelAt(7, 8), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(colorNear(pixelAt(25, 16), Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(colorNear(pixelAt(16, 33), Color4B(0, 0, 0, 0)));
}

TEST_F(LayerTest, NestedColourLayersCascadeOpacityAndMoveWithTheirParent) {
    Scene* scene = runScene();
    LayerColor* back = LayerColor::create(Color4B(0, 0, 255, 255));
    back->setContentSize(Size(48, 48));
    back->setPosition(8, 8);
    LayerColor* front = LayerColor::create(Color4B(255, 255, 255, 255));
    front->setContentSize(Size(16, 16));
    // Relative to the parent: 8 + 8 puts the front layer at window pixels 16 to 31, so (10, 10)
    // shows only the back and (20, 20) the front.
    front->setPosition(8, 8);
    back->addChild(front);
    back->setCascadeOpacityEnabled(true);
    scene->addChild(back);
    renderScene(scene);
    EXPECT_TRUE(colorNear(pixelAt(10, 10), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(colorNear(pixelAt(20, 20), Color4B(255, 255, 255, 255)));
    savePNG("layer_color_nested");

    // Half the parent's opacity reaches the child: white at half over blue at half over black.
    back->setOpacity(128);
    // The child was not touched, but its square now starts at 8 and ends at 23. That leaves (2, 2)
    // and (30, 30) to the parent alone, while (12, 12) has both layers.
    back->setPosition(0, 0);
    renderScene(scene);
    EXPECT_TRUE(colorNear(pixelAt(2, 2), Color4B(0, 0, 128, 64)));
    // Blue: 128 from the white plus 128 × 127/255, about 64, gives 192. Alpha: 64 + 64 × 127/255
    // gives 96. Two rounded blends add up, hence the wider tolerance.
    EXPECT_TRUE(colorNear(pixelAt(12, 12), Color4B(128, 128, 192, 96), 3));
    EXPECT_TRUE(colorNear(pixelAt(30, 30), Color4B(0, 0, 128, 64)));
}

TEST_F(LayerTest, ColourChangesReachTheVertices) {
    Scene* scene = runScene();
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255));
    scene->addChild(layer);
    layer->setColor(Color3B(0, 128, 255));
    layer->setBlendFunc(BlendFunc::DISABLED);
    // A layer of opacity 0 must still be drawn here. Skipping it as invisible would leave the
    // cleared surface, without the green and blue expected below.
    layer->setOpacity(0);
    renderScene(scene);
    // Without blending the opacity lands in the alpha channel as it is.
    EXPECT_TRUE(colorNear(pixelAt(30, 30), Color4B(0, 128, 255, 0)));
}

// What a colour layer reports against what it draws, with straight alpha over the clear surface.
Color4B drawnColour(const Color3B& color, uint8_t opacity) {
    // Multiplies before dividing, in int: 255 × 255 fits, and 128 × 128 / 255 gives 64. The
    // division truncates, so results are compared through colorNear() and not exactly.
    const auto scaled = [](int c, int by) { return static_cast<uint8_t>(c * by / 255); };
    return Color4B(scaled(color.r, opacity), scaled(color.g, opacity), scaled(color.b, opacity),
                   scaled(opacity, opacity));
}

TEST_F(LayerTest, SwitchingACascadeOffUnderAFadedParentDrawsWhatItReports) {
    struct Case {
        const char* name;
        bool opacity;  // else colour
    };
    for (const Case& c : {Case{"opacity", true}, Case{"colour", false}}) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so the nodes and cascade settings of the first do not carry
        // into the second.
        Scene* scene = runScene();
        Node* parent = Node::create();
        parent->setCascadeOpacityEnabled(true);
        parent->setCascadeColorEnabled(true);
        scene->addChild(parent);
        LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255));
        layer->setContentSize(Size(32, 32));
        parent->addChild(layer);
        LayerColor* inner = LayerColor::create(Color4B(0, 255, 0, 255));
        inner->setContentSize(Size(8, 8));
        // Outside the 32 × 32 square of its parent, so pixel (44, 44) shows the inner layer alone
        // and (16, 16) the outer one alone.
        inner->setPosition(40, 40);
        layer->addChild(inner);
        parent->setOpacity(0);
        parent->setColor(Color3B(255, 0, 0));
        if (c.opacity) {
            layer->setCascadeOpacityEnabled(true);
            // On and straight off again, with no frame between: the displayed values are worked
            // out anew, and the vertices must follow them.
            layer->setCascadeOpacityEnabled(false);
        } else {
            layer->setCascadeColorEnabled(true);
            layer->setCascadeColorEnabled(false);
        }
        renderScene(scene);
        // The expected colour comes from the layer's own report, so this fails when the vertices
        // and the reported values part ways. The casts to int make the message print numbers,
        // since byte components would print as characters.
        EXPECT_TRUE(
            colorNear(pixelAt(16, 16), drawnColour(layer->getDisplayedColor(), layer->getDisplayedOpacity())))
            << "reports (" << int(layer->getDisplayedColor().r) << ", " << int(layer->getDisplayedColor().g)
            << ", " << int(layer->getDisplayedColor().b) << ") at " << int(layer->getDisplayedOpacity());
        EXPECT_TRUE(colorNear(pixelAt(44, 44),
                              drawnColour(inner->getDisplayedColor(), inner->getDisplayedOpacity())));
        // Switched back on, the cascade reaches the layer and its child again.
        if (c.opacity) {
            layer->setCascadeOpacityEnabled(true);
            EXPECT_EQ(layer->getDisplayedOpacity(), 0);
        } else {
            layer->setCascadeColorEnabled(true);
            // Colours multiply per component: the white layer takes the parent's red, and red
            // times the inner green leaves (0, 0, 0).
            EXPECT_EQ(inner->getDisplayedColor(), Color3B(0, 0, 0));
        }
        renderScene(scene);
        EXPECT_TRUE(colorNear(pixelAt(16, 16),
                              drawnColour(layer->getDisplayedColor(), layer->getDisplayedOpacity())));
        EXPECT_TRUE(colorNear(pixelAt(44, 44),
                              drawnColour(inner->getDisplayedColor(), inner->getDisplayedOpacity())));
    }
}

}  // namespace

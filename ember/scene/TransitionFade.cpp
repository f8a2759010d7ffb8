#include "ember/scene/TransitionFade.h"

#include <new>

#include "ember/scene/ActionInstant.h"
#include "ember/scene/FadeTo.h"
#include "ember/scene/LayerColor.h"
#include "ember/scene/Sequence.h"

namespace ember {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    return createAutoreleased(new (std::nothrow) TransitionFade(), [&](TransitionFade* fade) {
        if (!fade->initWithDuration(duration, scene)) return false;
        fade->_color = Color4B(color.r, color.g, color.b, 0);
        return true;
    });
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, Color3B::BLACK);
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    if (!layer) {
        // Without the colour there is nothing to fade through: go straight to the incoming scene.
        hideOutShowIn();
        finish();
        return;
    }
    addChild(layer, 2, FADE_TAG);
    Node* fade = getChildByTag(FADE_TAG);
    fade->runAction(Sequence::create(
        FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
        FadeOut::create(_duration / 2), CallFunc::create([this] { finish(); })));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    if (Node* layer = getChildByTag(FADE_TAG)) {
        // A fade cut short still has steps queued, which would keep the layer and call back into
        // this transition.
        layer->stopAllActions();
        removeChild(layer, false);
    }
}

}  // namespace ember

#pragma once

#include <string>

#include "ember/core/BlendFunc.h"
#include "ember/core/Color.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vec3.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/scene/BlendProtocol.h"
#include "ember/scene/Layer.h"

namespace ember {

// A layer filled with one colour (its displayed colour and opacity), drawn by a custom command as a
// strip of four vertices carried into model-view space on the CPU.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    // The colour over the window.
    static LayerColor* create(const Color4B& color);

    std::string getDescription() const override;
    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void updateColor() override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The command's drawing step.
    void onDraw(const Mat4& transform, uint32_t flags);

protected:
    LayerColor();

    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
    // What the queued command draws with.
    Renderer* _drawRenderer = nullptr;
    Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace ember

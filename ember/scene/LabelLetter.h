#pragma once

#include "ember/core/Rect.h"
#include "ember/scene/Sprite.h"

namespace ember {

class Texture2D;

// A letter of a label handed out as a sprite. Its quad lives in the label's page batch; the sprite is
// invisible and only steers that quad: moving, turning or colouring it rewrites the quad at its atlas
// index.
class LabelLetter : public Sprite {
public:
    // An empty letter (a space): it has no quad.
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    ~LabelLetter() override;

    using Sprite::draw;
    // The page batch draws the quad.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void updateColor() override;

protected:
    LabelLetter() = default;
};

}  // namespace ember

#pragma once

#include "ember/scene/BlendProtocol.h"

namespace ember {

class Texture2D;

// The texture face of nodes that draw from one texture, with their blend function.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace ember

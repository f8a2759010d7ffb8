#pragma once

#include <cstdint>

#include "ember/core/Ref.h"

namespace ember::experimental {

// Storage a frame buffer draws into: a texture or a render buffer of a fixed pixel size.
class RenderTargetBase : public Ref {
public:
    enum class Type {
        RenderBuffer,
        Texture2D,
    };

    Type getType() const { return _type; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }

protected:
    RenderTargetBase(Type type, uint32_t width, uint32_t height)
        : _type(type), _width(width), _height(height) {}

    Type _type;
    uint32_t _width;
    uint32_t _height;
};

}  // namespace ember::experimental

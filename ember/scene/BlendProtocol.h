#pragma once

#include "ember/core/BlendFunc.h"

namespace ember {

// The blend-function face of nodes that blend what they draw.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace ember

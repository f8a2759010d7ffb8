#pragma once

#include <string>

#include "ember/core/Size.h"

namespace ember {

namespace host {
class Display;
class GLContext;
class View;
}  // namespace host

// The owner of a view's GL context and frame buffers.
class EMESRenderer {
public:
    virtual ~EMESRenderer() = default;

    // Re-makes the buffers at the size of the view's drawable; false when the frame buffer is not
    // complete.
    virtual bool resizeFromLayer(const host::View& layer) = 0;
    // The colour buffer's size in pixels after the last resize.
    virtual Size backingSize() const = 0;
    virtual std::string description() const = 0;
    virtual host::GLContext* context() const = 0;
    virtual unsigned colorRenderBuffer() const = 0;
    virtual unsigned defaultFrameBuffer() const = 0;
    virtual unsigned msaaFrameBuffer() const = 0;
    virtual unsigned msaaColorBuffer() const = 0;
};

}  // namespace ember

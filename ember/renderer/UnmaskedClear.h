#pragma once

#include <GLES2/gl2.h>

namespace ember {

// A clear of the bound frame buffer that reaches every pixel of the buffers it names, whatever write
// masks and scissor test the drawing before it left set. While it lives those buffers' write masks are
// open and the scissor test is off; when it goes it sets back what it changed, so that neither GL's
// state nor what the renderer's state blocks record of it differs from before.
class UnmaskedClear {
public:
    // The colour, depth and stencil buffer bits of glClear.
    explicit UnmaskedClear(GLbitfield buffers);
    ~UnmaskedClear();
    UnmaskedClear(const UnmaskedClear&) = delete;
    UnmaskedClear& operator=(const UnmaskedClear&) = delete;

    // Clears the buffers to the clear values GL holds.
    void clear() const { glClear(_buffers); }

private:
    GLbitfield _buffers;
    GLboolean _color[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    bool _colorOpened = false;
    bool _depthOpened = false;
    GLint _stencil = 0;
    bool _stencilOpened = false;
    bool _scissorOff = false;
};

}  // namespace ember

#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstdint>

#include "ember/core/BlendFunc.h"
#include "ember/core/Mat4.h"
#include "ember/renderer/TexturedCommand.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

// Textured quads. Consecutive quad commands of equal non-zero material identity share one draw call;
// a command whose program state holds uniform values is drawn on its own.
class QuadCommand : public TexturedCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    // The quads stay the caller's and must live until the frame is drawn.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              TexturedQuad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);

    void applyMaterial() const;

    TexturedQuad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }

protected:
    TexturedQuad* _quads = nullptr;
    ssize_t _quadsCount = 0;
};

}  // namespace ember

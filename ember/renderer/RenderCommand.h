#pragma once

#include <cstdint>

#include "ember/core/Mat4.h"

namespace ember {

// One queued drawing step. A node owns its command and re-initialises it every frame; the renderer
// sorts the queued commands, batches them and draws them by their type.
class RenderCommand {
public:
    enum class Type {
        UNKNOWN_COMMAND,
        QUAD_COMMAND,
        CUSTOM_COMMAND,
        BATCH_COMMAND,
        GROUP_COMMAND,
        MESH_COMMAND,
        PRIMITIVE_COMMAND,
        TRIANGLES_COMMAND,
    };

    // The node's visit flag for drawing as 3-D.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand();

    // With FLAGS_RENDER_AS_3D the command is 3-D and, while a camera is visiting, takes the camera's
    // view-space depth of the transform; otherwise it is 2-D with depth 0.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    float getDepth() const { return _depth; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skipBatching) { _skipBatching = skipBatching; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }

protected:
    RenderCommand();

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace ember

#pragma once

#include <recastnavigation/DebugDraw.h>

#include <GLES2/gl2.h>

#include <vector>

#include "ember/renderer/CustomCommand.h"
#include "ember/scene/DebugVertexBuffer.h"

namespace ember {

class Renderer;

// The sink Detour's debug drawing writes into: primitives (points, lines or triangles) of coloured
// vertices, each with the depth mask and size it was begun with, drawn after the scene's pass.
class NavMeshDebugDraw : public duDebugDraw {
public:
    struct Primitive {
        GLenum type;
        bool depthMask;
        GLint start;
        GLsizei count;
        float size;
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;

    void depthMask(bool state) override { _currentDepthMask = state; }
    void texture(bool) override {}
    // Ignored while a primitive is open. Quads draw as points.
    void begin(duDebugDrawPrimitives primitive, float size = 1.0f) override;
    // Ignored without an open primitive.
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* position, unsigned int color) override;
    void vertex(const float* position, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override;
    void end() override;

    // Drops every vertex and primitive.
    void clear();
    // Queues the drawing as a 3-D command.
    void draw(Renderer* renderer);

    const std::vector<Primitive>& getPrimitives() const { return _primitives; }
    const std::vector<DebugVertexBuffer::Vertex>& getVertices() const { return _vertices; }

private:
    void drawImplementation();

    std::vector<DebugVertexBuffer::Vertex> _vertices;
    std::vector<Primitive> _primitives;
    Primitive _open{};
    bool _isOpen = false;
    bool _currentDepthMask = true;
    bool _dirty = false;
    DebugVertexBuffer _buffer;
    CustomCommand _command;
    Renderer* _renderer = nullptr;
};

}  // namespace ember

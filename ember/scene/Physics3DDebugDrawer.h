#pragma once

#include <cstddef>
#include <vector>

#include "ember/core/Color.h"
#include "ember/core/Vec3.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/scene/DebugVertexBuffer.h"

namespace ember {

class Renderer;

// The lines a physics world draws of itself, in world coordinates, drawn in one call after the
// scene with depth testing on.
class Physics3DDebugDrawer {
public:
    Physics3DDebugDrawer();

    void addLine(const Vec3& from, const Vec3& to, const Color4F& color);
    // No vertex in use; the buffer keeps its size.
    void clear() { _used = 0; }
    size_t getVertexCount() const { return _used; }
    const DebugVertexBuffer::Vertex* getVertices() const { return _vertices.data(); }

    // Queues the drawing.
    void draw(Renderer* renderer);

private:
    void drawImplementation();

    std::vector<DebugVertexBuffer::Vertex> _vertices;
    size_t _used = 0;
    bool _dirty = true;
    DebugVertexBuffer _buffer;
    CustomCommand _command;
    Renderer* _renderer = nullptr;
};

}  // namespace ember

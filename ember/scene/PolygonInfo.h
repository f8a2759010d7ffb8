#pragma once

#include <string>

#include "ember/core/Rect.h"
#include "ember/renderer/TrianglesCommand.h"
#include "ember/renderer/VertexTypes.h"

namespace ember {

// The triangles a sprite draws. Either it owns its vertex and index arrays (a mesh cut from a sprite
// sheet), or it points into a quad that lives elsewhere (a plain sprite's own quad) with the shared
// quad indices and owns nothing. A copy always owns arrays of its own, so no two infos ever free the
// same arrays.
class PolygonInfo {
public:
    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Points at the quad's four vertices (drawn as 0,1,2 and 3,2,1); any owned mesh is freed first.
    void setQuad(TexturedQuad* quad);
    // Takes ownership of arrays from the C++ allocator (new[]); the old ones are freed when owned.
    void setTriangles(const TrianglesCommand::TriangleList& triangles);
    // Frees both arrays when they are owned, and only then; the list is empty afterwards.
    void releaseVertsAndIndices();

    Rect rect;
    std::string filename;
    TrianglesCommand::TriangleList triangles;
    bool isVertsOwner = true;

private:
    void copyFrom(const PolygonInfo& other);
};

}  // namespace ember

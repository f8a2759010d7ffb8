#pragma once

#include <cstddef>

#include "ember/core/Color.h"
#include "ember/core/Vec3.h"

namespace ember {

// Texture coordinates.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

// The engine's one vertex layout: position, colour as four normalised bytes, texture coordinates.
struct TexturedVertex {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Four vertices, drawn as the triangles (tl, bl, tr) and (br, tr, bl).
struct TexturedQuad {
    TexturedVertex tl;
    TexturedVertex bl;
    TexturedVertex tr;
    TexturedVertex br;
};

static_assert(sizeof(TexturedVertex) == 24, "the vertex layout GL is given is 24 bytes");
static_assert(offsetof(TexturedVertex, colors) == 12 && offsetof(TexturedVertex, texCoords) == 16,
              "colour at 12, texture coordinates at 16");
static_assert(sizeof(TexturedQuad) == 96, "four vertices, nothing between them");

}  // namespace ember

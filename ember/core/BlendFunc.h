#pragma once

#include <GLES2/gl2.h>

namespace ember {

// A pair of GL blend factors: source, then destination.
struct BlendFunc {
    GLenum src = 0;
    GLenum dst = 0;

    static const BlendFunc DISABLED;
    static const BlendFunc PREMULTIPLIED;
    static const BlendFunc STRAIGHT;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};

inline constexpr BlendFunc BlendFunc::DISABLED{GL_ONE, GL_ZERO};
// For textures whose colour channels are already multiplied by alpha.
inline constexpr BlendFunc BlendFunc::PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::STRAIGHT{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

}  // namespace ember

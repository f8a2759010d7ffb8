#pragma once

namespace ember {

// A pair of GL blend factors: source, then destination. The factors are GL's enum values (GLenum is an
// unsigned int); the core knows the three it names without the GL headers.
struct BlendFunc {
    unsigned int src = 0;
    unsigned int dst = 0;

    static const BlendFunc DISABLED;
    static const BlendFunc PREMULTIPLIED;
    static const BlendFunc STRAIGHT;

    constexpr bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFunc& o) const { return !(*this == o); }
};

// {GL_ONE, GL_ZERO}
inline constexpr BlendFunc BlendFunc::DISABLED{1, 0};
// {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}: for textures whose colour channels are already multiplied by alpha.
inline constexpr BlendFunc BlendFunc::PREMULTIPLIED{1, 0x0303};
// {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
inline constexpr BlendFunc BlendFunc::STRAIGHT{0x0302, 0x0303};

}  // namespace ember

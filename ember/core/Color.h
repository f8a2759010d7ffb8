#pragma once

#include <cmath>
#include <cstdint>

namespace ember {

struct Color4F;

// An opaque colour of three bytes.
struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}

    static const Color3B WHITE;
    static const Color3B BLACK;

    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
};

// A colour with alpha, one byte a channel.
struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Opaque.
    constexpr explicit Color4B(const Color3B& c) : r(c.r), g(c.g), b(c.b), a(255) {}

    static const Color4B WHITE;

    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
    // Equal when every float channel times 255, truncated, gives this byte.
    inline bool operator!=(const Color4F& o) const;
};

// A colour with alpha, one float (0 to 1) a channel.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}

    static const Color4F WHITE;
    static const Color4F BLACK;

    // Equal only when every channel is exactly the byte divided by 255.0; stricter than the Color4B
    // side, so the two comparisons can disagree.
    bool operator!=(const Color4B& o) const {
        const auto same = [](float f, uint8_t byte) { return static_cast<double>(f) == byte / 255.0; };
        return !(same(r, o.r) && same(g, o.g) && same(b, o.b) && same(a, o.a));
    }
};

inline bool Color4B::operator!=(const Color4F& o) const {
    // Compared as floats so that an out-of-range or NaN channel counts as different rather than
    // going through an undefined integer conversion.
    const auto same = [](uint8_t byte, float f) {
        return std::trunc(f * 255.0f) == static_cast<float>(byte);
    };
    return !(same(r, o.r) && same(g, o.g) && same(b, o.b) && same(a, o.a));
}

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace ember

#pragma once

#include <optional>
#include <string>

namespace ember::host {

// A face of the system's font service, by family name and size in pixels (the em size). Like the
// platform's font object, a family that is not installed gives none, and the caller falls back to
// the system font.
class Font {
public:
    // The installed family of that name (compared without regard to case), or none when the name is
    // empty or unknown or the size is not a positive finite number.
    static std::optional<Font> named(const std::string& family, double pixelSize);
    // The system's default face (none only for a size that is not a positive finite number).
    static std::optional<Font> system(double pixelSize);

    // The family as the font service spells it.
    const std::string& family() const { return _family; }
    double pixelSize() const { return _pixelSize; }

private:
    Font(std::string family, double pixelSize) : _family(std::move(family)), _pixelSize(pixelSize) {}

    std::string _family;
    double _pixelSize;
};

}  // namespace ember::host

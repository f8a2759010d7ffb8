/*
 * Finds the stretchable area of a picture by walking the alpha bytes of two border lines and
 * noting where they change. parseCapInsets first checks the pixel format and the frame's bounds,
 * because the scans index raw memory without checks of their own. The scans give pixel positions,
 * which are rearranged for a rotated frame and then divided by the content scale.
 */
#include "ember/renderer/NinePatchImageParser.h"

#include <cmath>
#include <cstddef>

#include "ember/core/Log.h"
#include "ember/renderer/Image.h"
#include "ember/renderer/RenderEnvironment.h"

namespace ember {

namespace {

// Pixels per point, from the frame loop (1 until the director installs itself).
float contentScaleFactor() {
    const float scale = RenderEnvironment::get()->getContentScaleFactor();
    // A zero, negative or NaN factor falls back to 1, so parseCapInsets can divide by the result.
    return scale > 0.0f ? scale : 1.0f;
}

}  // namespace

NinePatchImageParser::NinePatchImageParser() : _image(nullptr), _imageFrame(Rect::ZERO), _isRotated(false) {}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated)
    : _image(image), _imageFrame(frame), _isRotated(rotated) {}

NinePatchImageParser::~NinePatchImageParser() = default;

void NinePatchImageParser::setFrame(Image* image, const Rect& frame, bool rotated) {
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchFile(const std::string& path) {
    static const std::string kSuffix = ".9.png";
    // The length test must come first: the sizes are unsigned, so the subtraction would wrap
    // around for a shorter path.
    return path.size() > kSuffix.size() &&
           path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

int NinePatchImageParser::frameOriginOffset(bool vertical) const {
    const int x = static_cast<int>(_imageFrame.origin.x);
    const int y = static_cast<int>(_imageFrame.origin.y);
    int offset = 4 * (x + _image->getWidth() * y);
    // A rotated frame covers size.height pixels across in the image, so the vertical scan starts
    // at its last column, size.height - 1 pixels further on.
    if (vertical && _isRotated) offset += 4 * (static_cast<int>(_imageFrame.size.height) - 1);
    return offset;
}

// Both offset and step count bytes: 4 moves one pixel along a row, 4 * image width one row down.
// Alpha values 0, 0, 255, 255, 0 give start 2 and end 4, so end is one past the run. A line that
// is transparent throughout gives 0 and 0.
NinePatchImageParser::Margin NinePatchImageParser::scan(int offset, int step, int length) const {
    const unsigned char* alpha = _image->getData() + offset + 3;
    Margin margin{0, 0};
    unsigned char previous = alpha[0];
    for (int i = 0;; ++i) {
        const unsigned char a = alpha[static_cast<ptrdiff_t>(i) * step];
        if (a != previous) {
            if (a == 0) {
                margin.end = i;
                break;
            }
            margin.start = i;
        }
        if (i + 1 >= length) {
            margin.end = 0;
            break;
        }
        previous = a;
    }
    return margin;
}

NinePatchImageParser::Margin NinePatchImageParser::scanTopBorder() const {
    const int length = static_cast<int>(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
    return scan(frameOriginOffset(false), 4, length);
}

NinePatchImageParser::Margin NinePatchImageParser::scanLeftBorder() const {
    const int length = static_cast<int>(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
    return scan(frameOriginOffset(true), 4 * _image->getWidth(), length);
}

// The comparison with 0 also turns a NaN origin into -1, and a NaN size fails the test against 1,
// so neither gets through.
bool NinePatchImageParser::frameInsideImage() const {
    // A rotated frame lies in the image turned by 90 degrees. Compared as doubles so that no
    // value is out of an int's range when converted.
    const double x = _imageFrame.origin.x >= 0 ? std::floor(_imageFrame.origin.x) : -1.0;
    const double y = _imageFrame.origin.y >= 0 ? std::floor(_imageFrame.origin.y) : -1.0;
    const double w = std::floor(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
    const double h = std::floor(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
    // At least one pixel each way is required because scan reads the first alpha value before it
    // looks at the length.
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && x + w <= _image->getWidth() &&
           y + h <= _image->getHeight();
}

Rect NinePatchImageParser::parseCapInsets() {
    // The scans assume four bytes per pixel with alpha as the fourth, which holds only for this
    // format.
    if (!_image || !_image->getData() || _image->getRenderFormat() != PixelFormat::RGBA8888) {
        log("NinePatchImageParser::parseCapInsets: the picture must be decoded RGBA8888 pixels");
        return Rect::ZERO;
    }
    if (!frameInsideImage()) {
        log("NinePatchImageParser::parseCapInsets: frame (%g, %g, %g, %g) does not lie inside the %d x %d "
            "picture",
            _imageFrame.origin.x, _imageFrame.origin.y, _imageFrame.size.width, _imageFrame.size.height,
            _image->getWidth(), _image->getHeight());
        return Rect::ZERO;
    }
    const Margin horizontal = scanTopBorder();
    const Margin vertical = scanLeftBorder();
    Rect insets;
    if (!_isRotated) {
        insets.setRect(static_cast<float>(horizontal.start), static_cast<float>(vertical.start),
                       static_cast<float>(horizontal.end - horizontal.start),
                       static_cast<float>(vertical.end - vertical.start));
    } else {
        // The scanned row holds the picture's rows here, so the two runs swap roles for the size.
        // The row run is also counted from the opposite end: with a frame height of 20 and a run
        // from 5 to 12, y is 20 - 12 = 8 and the height 7.
        insets.setRect(static_cast<float>(vertical.end), _imageFrame.size.height - horizontal.end,
                       static_cast<float>(vertical.end - vertical.start),
                       static_cast<float>(horizontal.end - horizontal.start));
    }
    const float scale = contentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace ember

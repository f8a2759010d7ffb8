#pragma once

#include <string>

#include "ember/core/Rect.h"

namespace ember {

class Image;

// Reads the cap insets of a nine-patch picture (a name ending in ".9.png") from its one-pixel
// border: the opaque run along the top row gives the stretchable columns, the one down the left
// column the stretchable rows. Works on a whole RGBA8888 image or a frame inside one (as a sprite
// sheet stores it, possibly rotated by 90 degrees).
class NinePatchImageParser {
public:
    NinePatchImageParser();
    // The image is not retained; it must outlive the parser's use.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser();

    void setFrame(Image* image, const Rect& frame, bool rotated);

    // The path is longer than ".9.png" and ends with it (case-sensitive).
    static bool isNinePatchFile(const std::string& path);

    // The cap insets in points. A zero rectangle (and a log line) when there is no RGBA8888 image
    // or the frame does not lie inside it.
    Rect parseCapInsets();

private:
    struct Margin {
        int start;
        int end;
    };
    int frameOriginOffset(bool vertical) const;
    Margin scanTopBorder() const;
    Margin scanLeftBorder() const;
    Margin scan(int offset, int step, int length) const;
    bool frameInsideImage() const;

    Image* _image;
    Rect _imageFrame;
    bool _isRotated;
};

}  // namespace ember

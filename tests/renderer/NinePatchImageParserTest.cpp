/*
 * Checks how the cap insets of a nine-patch picture follow from the opaque runs in its border
 * pixels. Canvas makes chosen pixels of a transparent picture opaque and hands it over as an
 * Image; the parser scans the borders of a frame in it and returns a rectangle relative to that
 * frame. Frames or images that cannot be parsed must give an all-zero rectangle.
 */
#include "ember/renderer/NinePatchImageParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "ember/renderer/Image.h"
#include "tests/renderer/ImageFixtures.h"

namespace ember {
namespace {

// A transparent RGBA8888 picture in which single pixels are made opaque.
class Canvas {
public:
    Canvas(int width, int height) : _width(width), _height(height), _pixels(width * height * 4, 0) {}
    // Sets the alpha byte: (2, 0) in a picture 10 wide is byte (0 * 10 + 2) * 4 + 3 = 11. The
    // coordinates must lie inside the picture.
    void opaque(int x, int y) { _pixels[(y * _width + x) * 4 + 3] = 255; }
    Image* image() {
        // Built at the first call and reused afterwards, so the opaque pixels have to be set
        // before it.
        if (!_image) {
            _image = new Image();
            _image->initWithPixels(_pixels.data(), static_cast<ssize_t>(_pixels.size()), _width, _height, 8);
        }
        return _image;
    }
    ~Canvas() {
        if (_image) _image->release();
    }

private:
    int _width, _height;
    std::vector<uint8_t> _pixels;
    Image* _image = nullptr;
};

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(NinePatchImageParser, RecognisesNinePatchFileNames) {
    EXPECT_TRUE(NinePatchImageParser::isNinePatchFile("button.9.png"));
    EXPECT_TRUE(NinePatchImageParser::isNinePatchFile("ui/b.9.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchFile(".9.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchFile("button.9.PNG"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchFile("button.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchFile(""));
}

TEST(NinePatchImageParser, WholePictureBorders) {
    // Top row: alpha 0, 0, 255, 255, 255, 0, ... gives start 2, end 5. Left column: rows 1 to 3.
    Canvas canvas(10, 8);
    for (int x = 2; x <= 4; ++x) canvas.opaque(x, 0);
    for (int y = 1; y <= 3; ++y) canvas.opaque(0, y);
    NinePatchImageParser parser(canvas.image(), Rect(0, 0, 10, 8), false);
    // Rows 1 to 3 give start 1 and end 4, one past the last opaque row, so the height is 4 - 1 =
    // 3.
    expectRect(parser.parseCapInsets(), 2, 1, 3, 3);
}

TEST(NinePatchImageParser, BorderOpaqueToTheEndGivesNoEnd) {
    Canvas canvas(6, 6);
    for (int x = 2; x < 6; ++x) canvas.opaque(x, 0);
    // Closes the left border after one row, so only the horizontal run lacks an end.
    canvas.opaque(0, 1);
    NinePatchImageParser parser(canvas.image(), Rect(0, 0, 6, 6), false);
    const Rect insets = parser.parseCapInsets();
    EXPECT_FLOAT_EQ(insets.origin.x, 2);
    EXPECT_FLOAT_EQ(insets.size.width, -2);  // end 0
}

TEST(NinePatchImageParser, FrameInsideASheet) {
    // Frame (2, 3, 5 x 4): its top row is row 3 from column 2, its left column is column 2.
    Canvas canvas(10, 10);
    canvas.opaque(3, 3);
    canvas.opaque(4, 3);
    canvas.opaque(2, 4);
    NinePatchImageParser parser;
    parser.setFrame(canvas.image(), Rect(2, 3, 5, 4), false);
    // Columns 3 and 4 are 1 and 2 from the frame's left edge: start 1, end 3, width 2. Row 4 is 1
    // below its top: start 1, end 2, height 1.
    expectRect(parser.parseCapInsets(), 1, 1, 2, 1);
}

TEST(NinePatchImageParser, RotatedFrame) {
    // A 6 x 4 frame stored turned at (1, 1): it covers 4 columns and 6 rows. Its top border runs
    // along row 1 (start 1, end 2), its left border down column 4 (start 2, end 4).
    Canvas canvas(8, 8);
    canvas.opaque(2, 1);
    canvas.opaque(4, 3);
    canvas.opaque(4, 4);
    NinePatchImageParser parser(canvas.image(), Rect(1, 1, 6, 4), true);
    // Turning swaps the runs: the width 4 - 2 = 2 comes from the column, the height 2 - 1 = 1 from
    // the row.
    expectRect(parser.parseCapInsets(), 4, 2, 2, 1);
}

TEST(NinePatchImageParser, RefusesOtherFormatsAndFramesOutsideThePicture) {
    Canvas canvas(4, 4);
    test::LogCapture log;
    struct Case {
        const char* what;
        Rect frame;
        bool rotated;
    } cases[] = {
        {"wider than the picture", Rect(0, 0, 5, 4), false},
        {"below the picture", Rect(0, 1, 4, 4), false},
        {"negative origin", Rect(-1, 0, 2, 2), false},
        {"rotated past the bottom", Rect(0, 0, 5, 2), true},
        {"empty", Rect(0, 0, 0, 4), false},
    };
    for (const Case& c : cases) {
        NinePatchImageParser parser(canvas.image(), c.frame, c.rotated);
        expectRect(parser.parseCapInsets(), 0, 0, 0, 0);
    }
    // Taken before the parsers below run, so it counts one message per refused frame.
    EXPECT_EQ(log.count(), std::size(cases));

    Image* rgb = new Image();
    // The 18-byte TGA header and 4 * 4 pixels of 3 bytes make 18 + 48 = 66.
    ASSERT_TRUE(rgb->initWithData(test::bytesOf(test::makeTGA(2, 4, 4, 24, 0, std::string(48, '\xFF'))), 66));
    NinePatchImageParser parser(rgb, Rect(0, 0, 4, 4), false);
    expectRect(parser.parseCapInsets(), 0, 0, 0, 0);
    NinePatchImageParser empty;
    expectRect(empty.parseCapInsets(), 0, 0, 0, 0);
    rgb->release();
}

}  // namespace
}  // namespace ember

// The coverage grid answers "covered" only for pixels that lie in covered cells, or outside the viewport.
#include <gtest/gtest.h>

#include "ember/renderer/CoverageGrid.h"

namespace ember {
namespace {

struct Box {
    int x0, y0, x1, y1;
};

TEST(CoverageGridTest, APixelRectangleIsCoveredOnlyInsideWhatWasCoveredOrOutsideTheViewport) {
    CoverageGrid grid;
    // Odd sizes: the last column and row of cells are cut by the viewport's edge.
    grid.reset(101, 61);
    grid.cover(10, 10, 31, 31);  // cells wholly inside: pixels 10..29 on both axes
    grid.cover(90, 50, 140, 90);  // over the corner: the cut cells count
    struct Case {
        const char* name;
        Box box;
        bool covered;
    } cases[] = {
        {"inside", {12, 12, 28, 28}, true},
        {"the whole covered part", {10, 10, 30, 30}, true},
        {"one pixel into the cell cut off at the right edge", {10, 10, 31, 30}, false},
        {"one pixel left of it", {9, 12, 20, 20}, false},
        {"the corner's cut cells", {90, 50, 101, 61}, true},
        {"the corner, reaching past the viewport", {92, 52, 500, 500}, true},
        {"wholly outside the viewport", {-40, -40, -1, -1}, true},
        {"empty", {20, 20, 20, 40}, true},
        {"where nothing was covered", {50, 20, 60, 30}, false},
        {"across a 64-cell word", {0, 0, 101, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.isCovered(c.box.x0, c.box.y0, c.box.x1, c.box.y1), c.covered);
    }
}

TEST(CoverageGridTest, WideRowsCoverAcrossWordsAndAResetForgetsEverything) {
    CoverageGrid grid;
    grid.reset(400, 8);
    grid.cover(0, 0, 400, 4);
    EXPECT_TRUE(grid.isCovered(0, 0, 400, 4));
    EXPECT_TRUE(grid.isCovered(126, 1, 260, 3));
    EXPECT_FALSE(grid.isCovered(126, 1, 260, 5));
    grid.cover(0, 4, 399, 8);  // leaves the last column of cells
    EXPECT_FALSE(grid.isCovered(0, 0, 400, 8));
    EXPECT_TRUE(grid.isCovered(0, 0, 398, 8));
    grid.reset(400, 8);
    EXPECT_FALSE(grid.isCovered(10, 0, 12, 2));
    grid.cover(0, 0, 400, 8);
    grid.clear();
    EXPECT_FALSE(grid.isCovered(10, 0, 12, 2));
    // A viewport of nothing has nothing to draw into.
    grid.reset(0, 0);
    EXPECT_TRUE(grid.isCovered(0, 0, 10, 10));
}

}  // namespace
}  // namespace ember

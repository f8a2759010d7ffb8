/*
 * Checks where a label puts the letters of a text, against numbers worked out by hand: line
 * breaks, alignment offsets, clipping and content size. A test makes a label, sets its text and
 * box, then reads the result through LabelProbe as letter records, as widths and offsets of lines,
 * and as quads. The letter records count x from the start of their own line and y down from the
 * top of the text; alignment and box height show up in the quads. expectLetters compares the
 * records, while line values and quads are checked in the tests themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/renderer/Texture2D.h"
#include "tests/scene/LabelTestSupport.h"

namespace ember::test {
namespace {

class LabelLayoutTest : public LabelGLTest {};

struct Expected {
    char16_t code;
    float x, y;
    // A negative line marks a unit that must have no valid place, such as a line feed; x and y of
    // that row are then not compared.
    int line;
};

void expectLetters(LabelProbe* label, const std::vector<Expected>& expected) {
    const auto& letters = label->letters();
    // A longer text passes, since only the leading letters are compared. A failure here returns
    // from this helper alone, so the calling test goes on.
    ASSERT_GE(letters.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(letters[i].utf16Char, e.code) << "letter " << i;
        if (e.line < 0) {
            EXPECT_FALSE(letters[i].valid) << "letter " << i;
            continue;
        }
        EXPECT_TRUE(letters[i].valid) << "letter " << i;
        EXPECT_FLOAT_EQ(letters[i].positionX, e.x) << "letter " << i;
        EXPECT_FLOAT_EQ(letters[i].positionY, e.y) << "letter " << i;
        EXPECT_EQ(letters[i].lineIndex, e.line) << "letter " << i;
    }
}

// The two lines differ in width, so centring has to give two offsets: (41 - 25) / 2 = 8 and (41 -
// 27) / 2 = 7.
TEST_F(LabelLayoutTest, HelloWorldCentredWithWordWrap) {
    LabelProbe* label = fixtureLabel("Hello\nWorld", TextHAlignment::CENTER);
    label->setDimensions(41, 0);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(41, 20)));
    // x from the pen and the offsets, y of the letter's top edge below the line top; W and o kern by -1.
    expectLetters(label, {{'H', 0, -1, 0},
                          {'e', 6, -3, 0},
                          {'l', 13, -1, 0},
                          {'l', 17, -1, 0},
                          {'o', 20, -3, 0},
                          {'\n', 0, 0, -1},
                          {'W', 0, -11, 1},
                          {'o', 7, -13, 1},
                          {'r', 14, -13, 1},
                          {'l', 19, -11, 1},
                          {'d', 22, -11, 1}});
    EXPECT_EQ(label->numberOfLines(), 2);
    // A line ends at the right edge of its last letter: o at 20 and d at 22 are both 5 wide.
    EXPECT_EQ(label->linesWidth(), (std::vector<float>{25, 27}));
    EXPECT_EQ(label->linesOffsetX(), (std::vector<float>{8, 7}));
    EXPECT_FLOAT_EQ(label->textDesiredHeight(), 20);

    // One quad a letter: H at its line's offset, its top at the content height less its y offset.
    const auto quads = label->pageQuads();
    // Eleven units make ten quads because the line feed has none. Quad 5 is therefore letter 6,
    // the W, with its top at 20 - 11 = 9.
    ASSERT_EQ(quads.size(), 10u);
    EXPECT_EQ(quads[0].tl.vertices, Vec3(8, 19, 0));
    EXPECT_EQ(quads[0].br.vertices, Vec3(13, 12, 0));
    EXPECT_EQ(quads[5].tl.vertices, Vec3(7, 9, 0));  // W
}

TEST_F(LabelLayoutTest, ALineFeedStartsALineOneStepLowerAndACarriageReturnTakesNoSpace) {
    LabelProbe* label = fixtureLabel("H\rH\nH");
    expectLetters(label,
                  {{'H', 0, -1, 0}, {'\r', 0, 0, -1}, {'H', 6, -1, 0}, {'\n', 0, 0, -1}, {'H', 0, -11, 1}});
    // The carriage return does not move the pen: the second H stands one advance after the first,
    // at 6, and ends at 6 + 5 = 11.
    EXPECT_EQ(label->linesWidth(), (std::vector<float>{11, 5}));
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(11, 20)));
}

TEST_F(LabelLayoutTest, WithoutAWidthTheTextWrapsOnlyAtLineFeeds) {
    LabelProbe* label = fixtureLabel("Hello World");
    EXPECT_EQ(label->numberOfLines(), 1);
    // The space does not break the line here. The last letter starts at 51 and is 5 wide, which
    // gives the content width of 56.
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(56, 10)));
    const auto& letters = label->letters();
    EXPECT_FLOAT_EQ(letters[5].positionX, 26);  // the space
    EXPECT_FLOAT_EQ(letters[6].positionX, 29);
    EXPECT_FLOAT_EQ(letters[10].positionX, 51);
}

TEST_F(LabelLayoutTest, BreakingWithoutSpacesWrapsInsideWords) {
    LabelProbe* label = fixtureLabel("Hello");
    label->setDimensions(20, 0);
    EXPECT_EQ(label->numberOfLines(), 1);  // by word, the single word stays whole
    label->setLineBreakWithoutSpaces(true);
    EXPECT_EQ(label->numberOfLines(), 2);
    expectLetters(label,
                  {{'H', 0, -1, 0}, {'e', 6, -3, 0}, {'l', 13, -1, 0}, {'l', 17, -1, 0}, {'o', 0, -13, 1}});
    EXPECT_EQ(label->linesWidth(), (std::vector<float>{19, 5}));
}

TEST_F(LabelLayoutTest, AWordWiderThanTheLineOverflowsAndTheNextWordMovesDown) {
    LabelProbe* label = fixtureLabel("WWWW He");
    // The fourth W ends at 24 + 7 = 31, yet the word is not split in this mode. The space goes
    // down with the next word and keeps its 3 units, so H starts at 3 and the second line is 9 + 5
    // = 14 wide.
    label->setDimensions(20, 0);
    expectLetters(label, {{'W', 0, -1, 0},
                          {'W', 8, -1, 0},
                          {'W', 16, -1, 0},
                          {'W', 24, -1, 0},
                          {' ', 0, -10, 1},
                          {'H', 3, -11, 1},
                          {'e', 9, -13, 1}});
    EXPECT_EQ(label->linesWidth(), (std::vector<float>{31, 14}));
    // The width set stands, though the first line runs past it.
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(20, 20)));
}

TEST_F(LabelLayoutTest, ALetterWithoutADefinitionIsAnInvisiblePlaceholder) {
    LabelProbe* label = fixtureLabel("HzH");
    // The z keeps its index among the letters but takes no space and gets no quad: the second H
    // stands at 6, as if z were not there.
    expectLetters(label, {{'H', 0, -1, 0}, {'z', 0, 0, -1}, {'H', 6, -1, 0}});
    EXPECT_EQ(label->pageQuads().size(), 2u);
}

// The literal below is split before the last e because e is a hex digit, which the escape in front
// of it would otherwise swallow.
TEST_F(LabelLayoutTest, TheTextIsLaidOutInUTF16Units) {
    // H, e-acute (two bytes, one unit), U+1F600 (four bytes, a surrogate pair), e.
    LabelProbe* label = fixtureLabel("H\xC3\xA9\xF0\x9F\x98\x80" "e");
    EXPECT_EQ(label->utf16Text(), (std::u16string{u'H', 0x00E9, 0xD83D, 0xDE00, u'e'}));
    expectLetters(label, {{'H', 0, -1, 0}, {0x00E9, 0, 0, -1}, {0xD83D, 0, 0, -1}, {0xDE00, 0, 0, -1},
                          {'e', 6, -3, 0}});
    // The text is 8 bytes and 4 characters long; the length of 5 counts units, two of them for the
    // surrogate pair.
    EXPECT_EQ(label->getStringLength(), 5);
    EXPECT_EQ(label->pageQuads().size(), 2u);
}

TEST_F(LabelLayoutTest, AHeightBelowTheTextClipsLettersAtBothEdges) {
    // Three lines of 10 in a box 12 high, from the top: the second line keeps one row, the third none.
    LabelProbe* label = fixtureLabel("H\nH\nH");
    // The tops lie at 12 - 1 = 11, 12 - 11 = 1 and 12 - 21 = -9. The second H would reach down to
    // 1 - 7 = -6 and is cut at 0; the third lies wholly below the box.
    label->setDimensions(20, 12);
    auto quads = label->pageQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].tl.vertices.y, 11);
    EXPECT_EQ(quads[0].bl.vertices.y, 4);
    EXPECT_EQ(quads[1].tl.vertices.y, 1);
    EXPECT_EQ(quads[1].bl.vertices.y, 0);
    // The texture coordinate moves with the cut vertex. If the vertex moved alone, the whole
    // letter would be squeezed into the one row that is left.
    EXPECT_FLOAT_EQ(quads[1].bl.texCoords.v, 1.0f / fixture::kPageHeight);
    EXPECT_EQ(label->letters()[4].atlasIndex, -1);

    // From the bottom, a box of 15 cuts the top of the first line's H by 4 rows.
    LabelProbe* bottom = fixtureLabel("H\nH", TextHAlignment::LEFT, TextVAlignment::BOTTOM);
    // The text is 20 high and stands on the bottom of the box. The first H would span 19 to 12 and
    // loses what lies above 15; the second, with its top at 20 - 11 = 9, stays whole.
    bottom->setDimensions(20, 15);
    quads = bottom->pageQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].tl.vertices.y, 15);
    EXPECT_EQ(quads[0].bl.vertices.y, 12);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 4.0f / fixture::kPageHeight);
    EXPECT_EQ(quads[1].tl.vertices.y, 9);
}

TEST_F(LabelLayoutTest, CentringA60PointLineInA100PointLabelOffsetsItBy20) {
    fonts.writePage("cells.png", fixture::page({}, 60, 8));
    LabelProbe* label = LabelProbe::create(TextHAlignment::CENTER);
    // The picture is read as cells of 6 by 8 for the characters from '0' on, so ten digits make a
    // line of 60.
    ASSERT_TRUE(label->setCharMapFile(fonts.dir.file("cells.png"), 6, 8, '0'));
    label->setString("0123456789");
    label->setDimensions(100, 0);
    EXPECT_EQ(label->linesWidth(), (std::vector<float>{60}));
    EXPECT_EQ(label->linesOffsetX(), (std::vector<float>{20}));

    LabelProbe* right = LabelProbe::create(TextHAlignment::RIGHT, TextVAlignment::CENTER);
    ASSERT_TRUE(right->setCharMapFile(fonts.dir.file("cells.png"), 6, 8, '0'));
    right->setString("01");
    right->setDimensions(100, 30);
    // Two cells are 12 wide and end at the right edge: 100 - 12 = 88.
    EXPECT_EQ(right->linesOffsetX(), (std::vector<float>{88}));
    const auto quads = right->pageQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].tl.vertices, Vec3(88, 19, 0));  // (30 + 8) / 2 from the bottom
}

TEST_F(LabelLayoutTest, AtAContentScaleOf2DefinitionsAreInPointsAndOffsetsInPixels) {
    // Set before the label is made, the scale halves the numbers seen in the tests above: H goes
    // from -1 to -0.5, e from 6 to 3, and the line step from 10 to 5, which puts W at -5.5.
    environment.scale = 2.0f;
    LabelProbe* label = fixtureLabel("Hel\nW");
    expectLetters(label, {{'H', 0, -0.5f, 0},
                          {'e', 3, -1.5f, 0},
                          {'l', 6.5f, -0.5f, 0},
                          {'\n', 0, 0, -1},
                          {'W', 0, -5.5f, 1}});
    EXPECT_FLOAT_EQ(label->textDesiredHeight(), 10);
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size(7.5f, 10)));
}

TEST_F(LabelLayoutTest, LettersHandedOutFollowTheLayout) {
    LabelProbe* label = fixtureLabel("He", TextHAlignment::CENTER);
    label->setDimensions(30, 0);
    Sprite* e = label->getLetter(1);
    ASSERT_NE(e, nullptr);
    // The centre of e: its left at 6 plus the line offset (30 - 11) / 2, its top at 10 - 3.
    EXPECT_EQ(e->getPosition(), Vec2(6 + 9.5f + 2.5f, 7 - 2.5f));
    label->setString("Hello");
    // The new text only marks the layout as stale; asking for the size runs it. Hello is 25 wide,
    // so the line offset falls from 9.5 to (30 - 25) / 2 = 2.5 and the same sprite moves with it.
    label->getContentSize();
    EXPECT_EQ(e->getPosition(), Vec2(6 + 2.5f + 2.5f, 7 - 2.5f));
    // A text shorter than a letter's index takes that letter away.
    label->setString("H");
    label->getContentSize();
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
}

}  // namespace
}  // namespace ember::test

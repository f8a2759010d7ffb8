/*
 * Lets label tests look inside a label's layout and gives them a GL scene with a bitmap font to
 * draw from. The probe subclass reads the label's protected state, and its layout readers first
 * ask for the content size so that pending changes are laid out. The fixture writes the font file
 * during set-up, builds probes from it on request and drops the cached font data before the GL
 * context is torn down.
 */
#pragma once

#include <new>
#include <string>
#include <vector>

#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/FontFNT.h"
#include "ember/scene/Label.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "tests/scene/FontTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace ember::test {

inline ::testing::AssertionResult sizeEq(const Size& actual, const Size& expected) {
    if (actual.equals(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.width << ", " << actual.height << ") is not ("
                                         << expected.width << ", " << expected.height << ")";
}

// A label whose layout results the tests read.
class LabelProbe : public Label {
public:
    static LabelProbe* create(TextHAlignment h = TextHAlignment::LEFT,
                              TextVAlignment v = TextVAlignment::TOP) {
        auto* label = new (std::nothrow) LabelProbe(h, v);
        // The caller owns no reference: a label needed after the pool is cleared must be retained
        // or added to a parent.
        label->autorelease();
        return label;
    }

    const std::vector<LetterInfo>& letters() {
        getContentSize();
        return _lettersInfo;
    }
    const std::vector<float>& linesWidth() {
        getContentSize();
        return _linesWidth;
    }
    const std::vector<float>& linesOffsetX() {
        getContentSize();
        return _linesOffsetX;
    }
    int numberOfLines() {
        getContentSize();
        return _numberOfLines;
    }
    float textDesiredHeight() {
        getContentSize();
        return _textDesiredHeight;
    }
    // Reads the flag without asking for the content size, so a test can tell whether a change
    // called for a new layout.
    bool contentDirty() const { return _contentDirty; }
    LabelType labelType() const { return _currentLabelType; }
    TextHAlignment hAlignment() const { return _hAlignment; }
    const std::u16string& utf16Text() const { return _utf16Text; }
    void setLineBreakWithoutSpaces(bool value) {
        _lineBreakWithoutSpaces = value;
        // The field is written directly, so the flag must be set by hand or the next reader would
        // return the old line breaks.
        _contentDirty = true;
    }
    // The quads of a page, after the content is brought up to date.
    std::vector<TexturedQuad> pageQuads(int page = 0) {
        getContentSize();
        std::vector<TexturedQuad> quads;
        if (page >= _batchNodes.size()) return quads;
        TextureAtlas* atlas = _batchNodes.at(page)->getTextureAtlas();
        const TexturedQuad* all = atlas->getQuads();
        // Copied, so a test can hold these quads against those of a later layout.
        quads.assign(all, all + atlas->getTotalQuads());
        return quads;
    }
    ssize_t batchCount() const { return _batchNodes.size(); }
    // The system-font sprites, after the content is brought up to date.
    Sprite* textSprite() {
        getContentSize();
        return _textSprite;
    }
    Sprite* shadowNode() {
        getContentSize();
        return _shadowNode;
    }
    float outlineSize() const { return _outlineSize; }

protected:
    using Label::Label;
};

// The sprite test context with the fixture font written.
class LabelGLTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here.
        if (HasFatalFailure()) return;
        fnt = fonts.writeFixtureFont();
    }
    void TearDown() override {
        FontFNT::purgeCachedData();
        SpriteGLTest::TearDown();
    }

    // A label of the fixture font, in the scene or not.
    LabelProbe* fixtureLabel(const std::string& text, TextHAlignment h = TextHAlignment::LEFT,
                             TextVAlignment v = TextVAlignment::TOP) {
        LabelProbe* label = LabelProbe::create(h, v);
        EXPECT_TRUE(label->setBMFontFilePath(fnt));
        label->setString(text);
        return label;
    }

    FontFiles fonts;
    std::string fnt;
};

}  // namespace ember::test

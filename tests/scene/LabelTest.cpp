/*
 * Follows labels through their life: who holds the font atlas, when the layout is redone, and what
 * becomes of letters handed out as sprites. Setters mark the content dirty and readers such as
 * getContentSize, getBoundingBox and getLetter bring it up to date, so a test calls a reader or
 * renders before it looks at a result. A letter from getLetter is a child of the label and is tied
 * to a quad on the label's page; when the label lets it go or loses its font, that tie has to be
 * cut. The cache drops an atlas when its last label has given it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/EventCustom.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontAtlasCache.h"
#include "ember/scene/LabelLetter.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

class LabelTest : public LabelGLTest {
protected:
    // The atlas the cache holds for the font, with its reference count read and given back.
    uint32_t atlasReferences(const std::string& font) {
        FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(font);
        if (!atlas) return 0;
        // The count includes the reference just taken by the lookup: with one label holding the
        // atlas it reads 2, and 1 is reported.
        const uint32_t count = atlas->getReferenceCount() - 1;
        FontAtlasCache::releaseFontAtlas(atlas);
        return count;
    }
};

TEST_F(LabelTest, EachLabelHoldsOneReferenceToItsAtlasForItsWholeLife) {
    // The cache may already hold other atlases, so the counts below are relative to this one.
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    // Made with new and released by hand, so that no autorelease pool puts off the moment at which
    // the label gives its atlas back.
    auto* first = new Label();
    ASSERT_TRUE(first->setBMFontFilePath(fnt));
    FontAtlas* atlas = first->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);

    auto* second = new Label();
    ASSERT_TRUE(second->setBMFontFilePath(fnt));
    EXPECT_EQ(second->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), 2u);

    // The same font again hands the extra reference straight back.
    ASSERT_TRUE(first->setBMFontFilePath(fnt));
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    // Layout and drawing must not leave a further reference behind.
    first->setString("Hello");
    scene->addChild(first);
    render();
    EXPECT_EQ(atlas->getReferenceCount(), 2u);

    second->release();
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    EXPECT_EQ(atlasReferences(fnt), 1u);

    // Another font gives the last reference back, and the cache lets the atlas go.
    fonts.writePage("cells.png", fixture::page({}, 60, 8));
    ASSERT_TRUE(first->setCharMapFile(fonts.dir.file("cells.png"), 6, 8, '0'));
    // One more than at the start, not two: the atlas of the character map has come and that of the
    // fixture font has gone.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached + 1);
    // The scene and the test each hold the label. It is destroyed, and its last atlas given back,
    // when both have let go.
    scene->removeChild(first);
    first->release();
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached);
}

TEST_F(LabelTest, TheSameTextTwiceLeavesTheContentClean) {
    LabelProbe* label = fixtureLabel("Hello");
    EXPECT_TRUE(label->contentDirty());
    // Asking for the size runs the layout, which clears the mark.
    label->getContentSize();
    EXPECT_FALSE(label->contentDirty());
    // An equal text changes nothing and spares a layout; a text one letter shorter marks the
    // content again.
    label->setString("Hello");
    EXPECT_FALSE(label->contentDirty());
    label->setString("Hell");
    EXPECT_TRUE(label->contentDirty());
}

TEST_F(LabelTest, AnEmptyLabelDrawsNothing) {
    LabelProbe* label = fixtureLabel("");
    scene->addChild(label);
    EXPECT_EQ(render(), 0);
    label->setString("He");
    EXPECT_EQ(render(), 1);
    // Emptied after it has drawn, the label would give itself away by a draw if the quads of He
    // were left over.
    label->setString("");
    EXPECT_TRUE(sizeEq(label->getContentSize(), Size::ZERO));
    EXPECT_EQ(render(), 0);
}

TEST_F(LabelTest, TextThatIsNotUTF8KeepsTheLettersOfTheLastValidText) {
    LabelProbe* label = fixtureLabel("Hello");
    label->setString("\xff\xfe");
    // The two texts part here: getString returns the bytes as they were set, while the UTF-16
    // text, from which the letters are laid out, stays at Hello.
    EXPECT_EQ(label->getString(), "\xff\xfe");
    EXPECT_EQ(label->utf16Text(), u"Hello");
    EXPECT_EQ(label->pageQuads().size(), 5u);
}

TEST_F(LabelTest, LettersAreHandedOutOnlyForDrawableUnitsInsideTheText) {
    // Units by index: H is 0, the space 1, l 2, z 3 and the line feed 4.
    LabelProbe* label = fixtureLabel("H lz\n");
    Sprite* h = label->getLetter(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getParent(), label);
    // A second request returns the same sprite, so a caller's changes to it are not lost.
    EXPECT_EQ(label->getLetter(0), h);
    // The letter is not visible as a node of its own; what appears on the surface is its quad on
    // the label's page.
    EXPECT_FALSE(h->isVisible());
    EXPECT_NE(h->getTextureAtlas(), nullptr);
    // The line feed at the end opens a second line: the text is 20 high.
    EXPECT_EQ(h->getPosition(), Vec2(2.5f, -1 - 3.5f + 20));

    // A space is a letter without a quad.
    Sprite* space = label->getLetter(1);
    ASSERT_NE(space, nullptr);
    EXPECT_NE(dynamic_cast<LabelLetter*>(space), nullptr);
    EXPECT_EQ(space->getTextureAtlas(), nullptr);

    EXPECT_NE(label->getLetter(2), nullptr);
    EXPECT_EQ(label->getLetter(3), nullptr);  // no definition
    EXPECT_EQ(label->getLetter(4), nullptr);  // line feed
    EXPECT_EQ(label->getLetter(5), nullptr);  // one past the end
    EXPECT_EQ(label->getLetter(500), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);

    auto* systemFont = Label::createWithSystemFont("abc", "Helvetica", 20);
    ASSERT_NE(systemFont, nullptr);
    // A system font label has no atlas of letters, so even an index inside the text gives none.
    EXPECT_EQ(systemFont->getLetter(0), nullptr);
}

TEST_F(LabelTest, ALetterRemovedAsAChildIsMadeAnewOnTheNextRequest) {
    LabelProbe* label = fixtureLabel("He");
    Sprite* e = label->getLetter(1);
    ASSERT_NE(e, nullptr);
    label->removeChild(e);
    Sprite* again = label->getLetter(1);
    ASSERT_NE(again, nullptr);
    // Different pointers prove a new sprite only while the removed one is not yet freed, since a
    // freed address could be handed out again.
    EXPECT_NE(again, e);
    // Removing all children must clear the label's record of its letters too, or the next request
    // would return a sprite that has just been removed.
    label->removeAllChildren();
    EXPECT_NE(label->getLetter(1), again);
}

// Every letter of a text handed out, then let go in each way a label lets its letters go. Those that
// nobody else holds go with their label (a fault here shows under the sanitizers); the one the test
// keeps is left with no page to write into.
TEST_F(LabelTest, LettersLetGoWriteIntoNoPage) {
    // Release and LeaveTheScene destroy the label; after the other four it lives on without the
    // kept letter.
    enum class Way { Release, LeaveTheScene, FailedFont, ShorterText, RemoveChild, RemoveAll };
    for (Way way : {Way::Release, Way::LeaveTheScene, Way::FailedFont, Way::ShorterText, Way::RemoveChild,
                    Way::RemoveAll}) {
        // An enum class cannot be streamed, so messages name the way by its number, from 0 for
        // Release to 5 for RemoveAll.
        const int w = int(way);
        auto* label = new Label();
        ASSERT_TRUE(label->setBMFontFilePath(fnt));
        label->setString("Hello World");
        std::vector<Sprite*> letters;
        for (int i = 0; i < label->getStringLength(); ++i) {
            if (Sprite* letter = label->getLetter(i)) letters.push_back(letter);
        }
        // All eleven units of the text give a letter, the space included.
        ASSERT_EQ(letters.size(), 11u) << w;
        // This is the d at index 10, which lies outside the shorter Hello used below, so that way
        // has to drop it as well.
        Sprite* kept = letters.back();
        TextureAtlas* page = kept->getTextureAtlas();
        ASSERT_NE(page, nullptr) << w;
        // Taken before the pool is emptied, this reference lets the letter outlive its label.
        kept->retain();
        // A frame ends: the label alone holds its letters now.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        LogCapture log;
        switch (way) {
            case Way::Release:
                label->release();
                // Null tells the end of the loop that there is no reference left to give back.
                label = nullptr;
                break;
            case Way::LeaveTheScene:
                scene->addChild(label);
                render();
                // The scene still holds the label here, so this release does not end it; the
                // removeChild that follows does.
                label->release();
                scene->removeChild(label);
                label = nullptr;
                break;
            case Way::FailedFont:
                EXPECT_FALSE(label->setBMFontFilePath(fonts.dir.file("missing.fnt"))) << w;
                break;
            case Way::ShorterText:
                label->setString("Hello");
                // Surplus letters are dropped by the layout, which the new text alone does not
                // run.
                label->getContentSize();
                break;
            case Way::RemoveChild:
                label->removeChild(kept);
                break;
            case Way::RemoveAll:
                label->removeAllChildren();
                break;
        }
        EXPECT_EQ(kept->getParent(), nullptr) << w;
        EXPECT_EQ(kept->getTextureAtlas(), nullptr) << w;
        // The calls by which a letter changes its quad. With no page left they must pass without
        // writing anywhere.
        kept->setColor(Color3B(255, 0, 0));
        kept->setPosition(3, 3);
        kept->updateTransform();
        // In these three ways the label keeps its page. After the others the pointer may lead to
        // freed memory, so it must not be read.
        if (way == Way::ShorterText || way == Way::RemoveChild || way == Way::RemoveAll) {
            // The page stays with the label, untouched by the letter it let go.
            for (ssize_t i = 0; i < page->getTotalQuads(); ++i)
                EXPECT_EQ(page->getQuads()[i].tl.colors, Color4B(255, 255, 255, 255)) << w << " quad " << i;
        }
        if (label) label->release();
        kept->release();
    }
}

TEST_F(LabelTest, MovingALetterMovesItsQuad) {
    LabelProbe* label = fixtureLabel("He");
    scene->addChild(label);
    Sprite* e = label->getLetter(1);
    ASSERT_NE(e, nullptr);
    // The index gives the place of the letter's quad on the page and is used below to find it.
    const ssize_t index = e->getAtlasIndex();
    ASSERT_GE(index, 0);
    // The letter's left edge goes from 6 to 16, and the quad has followed once the frame is
    // rendered.
    e->setPosition(e->getPosition() + Vec2(10, 0));
    render();
    const auto quads = label->pageQuads();
    EXPECT_EQ(quads[static_cast<size_t>(index)].bl.vertices.x, 16);
    // The other letter stays where the layout put it.
    EXPECT_EQ(quads[0].bl.vertices.x, 0);
}

TEST_F(LabelTest, SwitchingFontsWithLettersOutLeavesThemNothingToWriteInto) {
    LabelProbe* label = fixtureLabel("He");
    Sprite* h = label->getLetter(0);
    ASSERT_NE(h, nullptr);
    const std::string other = fonts.writeFixtureFont("other");
    ASSERT_TRUE(label->setBMFontFilePath(other));
    // The old pages are gone; colouring the letter before the next layout must not reach them.
    label->setColor(Color3B(255, 0, 0));
    h->setColor(Color3B(0, 255, 0));
    // The letter stayed a child through the change of font. Asking for it lays the text out anew
    // and ties the same sprite to a page of the new font.
    EXPECT_EQ(label->getLetter(0), h);
    EXPECT_NE(h->getTextureAtlas(), nullptr);
}

TEST_F(LabelTest, AFontThatCannotBeHadResetsTheLabel) {
    LabelProbe* label = fixtureLabel("Hello", TextHAlignment::CENTER);
    LogCapture log;
    EXPECT_FALSE(label->setBMFontFilePath(fonts.dir.file("missing.fnt")));
    // A failed setter does more than return false: text, alignment, atlas and font name and size
    // all go back to their defaults, so a caller who tries another font has to set them again.
    EXPECT_EQ(label->labelType(), LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->hAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12);

    // A TrueType font that cannot be read resets the label too.
    LabelProbe* ttf = fixtureLabel("Hello");
    EXPECT_FALSE(ttf->setTTFConfig(TTFConfig("fonts/any.ttf", 24)));
    EXPECT_EQ(ttf->labelType(), LabelType::STRING_TEXTURE);
}

TEST_F(LabelTest, DescriptionsEndWithTheText) {
    LabelProbe* label = fixtureLabel("ab");
    label->setTag(5);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = >ab");
}

TEST_F(LabelTest, ColourAndOpacityReachEveryQuad) {
    LabelProbe* label = fixtureLabel("He");
    label->getContentSize();
    ASSERT_TRUE(label->isOpacityModifyRGB());  // the page is premultiplied
    label->setColor(Color3B(200, 100, 50));
    for (const TexturedQuad& q : label->pageQuads()) EXPECT_EQ(q.tl.colors, Color4B(200, 100, 50, 255));
    // With a premultiplied page the opacity is multiplied into the colour and the result cut to a
    // whole number: 200, 100, 50 at opacity 128 becomes 100, 50, 25. At full opacity, above, the
    // colour goes through unchanged.
    label->setOpacity(128);
    for (const TexturedQuad& q : label->pageQuads()) {
        EXPECT_EQ(q.br.colors,
                  Color4B(static_cast<uint8_t>(128 / 255.0 * 200), static_cast<uint8_t>(128 / 255.0 * 100),
                          static_cast<uint8_t>(128 / 255.0 * 50), 128));
    }
}

TEST_F(LabelTest, ABitmapFontLabelWithAShadowDrawsTwicePerFrameThroughItsOwnCommand) {
    LabelProbe* label = fixtureLabel("He");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 10));
    scene->addChild(label);
    EXPECT_EQ(label->getGLProgramState(),
              GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    EXPECT_EQ(render(), 1);

    label->enableShadow(Color4B(0, 0, 255, 128), Size(3, -3), 0);
    // The shadow changes the program as well as the number of draws: the label now draws through
    // its own command, once for the shadow and once for the letters.
    EXPECT_EQ(label->getGLProgramState(),
              GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(render(), 2);
    savePNG("label_shadow");
    // H covers x 10..14 and y 12..18; its shadow lies 3 right and 3 down, its red texels tinted by the
    // shadow's blue to black at the shadow's opacity.
    EXPECT_TRUE(colorNear(pixelAt(10, 15), fixture::texel(fixture::glyphs(), 0, 3)));
    // The shadow covers x 13 to 17 and y 9 to 15, so this point lies in it but outside the letter
    // itself; the next one, at y 5, lies below both.
    EXPECT_TRUE(colorNear(pixelAt(16, 9), Color4B(0, 0, 0, 128)));
    EXPECT_TRUE(colorNear(pixelAt(16, 5), Color4B(0, 0, 0, 0)));
    // The quads carry the label's own colour again after the shadow pass.
    EXPECT_EQ(label->pageQuads()[0].tl.colors, Color4B::WHITE);
}

TEST_F(LabelTest, FontAtlasEventsOnlyConcernTrueTypeLabels) {
    LabelProbe* label = fixtureLabel("He");
    scene->addChild(label);
    render();
    FontAtlas* atlas = label->getFontAtlas();
    const uint32_t references = atlas->getReferenceCount();
    for (const char* name : {"__em_PURGE_FONTATLAS", "__em_RESET_FONTATLAS"}) {
        EventCustom event(name);
        // The event carries the label's own atlas, so the label's type is the one reason left for
        // ignoring it.
        event.setUserData(atlas);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_EQ(atlas->getReferenceCount(), references);
    EXPECT_EQ(render(), 1);
}

TEST_F(LabelTest, ATrueTypeLabelLetsAPurgedAtlasGoAndItsResetAsksForAnother) {
    LabelProbe* label = fixtureLabel("He");
    scene->addChild(label);
    FontAtlas* atlas = label->getFontAtlas();
    Texture2D* page = atlas->getTexture(0);
    // A TrueType font cannot be loaded here, so a bitmap font label is given the type by hand. Its
    // atlas and page stay as they are, and the type alone makes it heed the events.
    label->setLabelType(LabelType::TTF);
    Sprite* h = label->getLetter(0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->getTexture(), page);
    // The label must hold the only reference, so that the purge ends the atlas and does not just
    // lower a count.
    ASSERT_EQ(atlas->getReferenceCount(), 1u);
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    auto post = [&](const char* name, void* data) {
        EventCustom event(name);
        event.setUserData(data);
        director->getEventDispatcher()->dispatchEvent(&event);
    };

    post("__em_PURGE_FONTATLAS", atlas);
    // The label's was the last reference: the cache let the atlas go.
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached - 1);
    // The atlas is gone and its page may be too. From here on the test only compares or passes on
    // the two pointers and does not read through them.
    EXPECT_NE(h->getTexture(), page);
    EXPECT_EQ(h->getTextureAtlas(), nullptr);
    EXPECT_EQ(label->batchCount(), 0);
    EXPECT_EQ(render(), 0);

    // Another atlas's reset is not the label's; its own asks the cache for a TrueType atlas, which
    // cannot be had here, so the label ends empty as any failed font setter leaves it.
    int other = 0;
    post("__em_RESET_FONTATLAS", &other);
    EXPECT_EQ(label->labelType(), LabelType::TTF);
    // The label has given this atlas up but must still know its address, or it could not tell that
    // the reset is meant for it.
    post("__em_RESET_FONTATLAS", atlas);
    EXPECT_EQ(label->labelType(), LabelType::STRING_TEXTURE);
    // The failed font setter takes away the letter handed out above as well.
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached - 1);
}

TEST_F(LabelTest, TheContentIsBroughtUpToDateByItsReaders) {
    LabelProbe* label = fixtureLabel("He");
    EXPECT_TRUE(label->contentDirty());
    // The box depends on the content size, so reading it has to run the layout first. Its width is
    // 11, as e starts at 6 and is 5 wide.
    const Rect box = label->getBoundingBox();
    EXPECT_FALSE(label->contentDirty());
    EXPECT_TRUE(sizeEq(box.size, Size(11, 10)));
    label->setDimensions(30, 0);
    EXPECT_TRUE(label->contentDirty());
    // A letter takes its place and quad from the layout, so this request has to bring the content
    // up to date too.
    EXPECT_NE(label->getLetter(0), nullptr);
    EXPECT_FALSE(label->contentDirty());
}

// A letter handed out is drawn as its twin beside it that nobody asked for, whatever the label's
// opacity and colour did before or after.
TEST_F(LabelTest, ALetterHandedOutLooksAsTheLabelsOtherLetters) {
    struct Case {
        const char* name;
        std::function<void(Node* parent, Label*)> before;  // the letter is handed out in between
        std::function<void(Node* parent, Label*)> after;
        // The colour and opacity the label must show at the end, and with it both of its letters.
        Color3B tint;
        uint8_t opacity;
    };
    const auto nothing = [](Node*, Label*) {};
    const Case cases[] = {
        {"the label's opacity set before and after", [](Node*, Label* l) { l->setOpacity(128); },
         [](Node*, Label* l) { l->setOpacity(200); }, Color3B::WHITE, 200},
        {"a parent's cascaded opacity", [](Node* p, Label*) { p->setOpacity(128); }, nothing, Color3B::WHITE,
         128},
        {"the label's colour", [](Node*, Label* l) { l->setColor(Color3B(255, 0, 0)); }, nothing,
         Color3B(255, 0, 0), 255},
        {"the label's opacity cascade switched off",
         [](Node*, Label* l) {
             // The cascade is on while the letter is handed out and goes off afterwards; the
             // letter must still be drawn at 128 then, like its twin.
             l->setCascadeOpacityEnabled(true);
             l->setOpacity(128);
         },
         [](Node*, Label* l) { l->setCascadeOpacityEnabled(false); }, Color3B::WHITE, 128},
        {"the label's colour cascade switched off",
         [](Node*, Label* l) {
             l->setCascadeColorEnabled(true);
             l->setColor(Color3B(0, 255, 0));
         },
         [](Node*, Label* l) { l->setCascadeColorEnabled(false); }, Color3B(0, 255, 0), 255},
    };
    for (const Case& c : cases) {
        // The cases share the checks below, so the trace tells which one a failure belongs to.
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        // Without cascading on the parent, the opacity set there by the second case would not
        // reach the label.
        parent->setCascadeOpacityEnabled(true);
        parent->setCascadeColorEnabled(true);
        scene->addChild(parent);
        // Two equal letters: the first is handed out, the second stays with the label and serves
        // as the measure.
        LabelProbe* label = fixtureLabel("HH");
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(4, 30));
        parent->addChild(label);
        c.before(parent, label);
        ASSERT_NE(label->getLetter(0), nullptr);
        c.after(parent, label);
        EXPECT_EQ(label->getDisplayedOpacity(), c.opacity);
        EXPECT_EQ(label->getDisplayedColor(), c.tint);
        render();

        const auto quads = label->pageQuads();
        ASSERT_EQ(quads.size(), 2u);
        // Quads are in the label's own space, so its position (4, 30) is added. The two letters
        // start at 4 + 0 = 4 and 4 + 6 = 10, and their lowest row is 30 + 10 - 8 = 32.
        const int left0 = 4 + static_cast<int>(quads[0].bl.vertices.x);
        const int left1 = 4 + static_cast<int>(quads[1].bl.vertices.x);
        const int bottom = 30 + static_cast<int>(quads[0].bl.vertices.y);
        const int width = static_cast<int>(quads[0].tr.vertices.x - quads[0].bl.vertices.x);
        const int height = static_cast<int>(quads[0].tr.vertices.y - quads[0].bl.vertices.y);
        int strongest = 0;
        int unlike = 0;
        int untinted = 0;
        for (int y = bottom; y < bottom + height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B handedOut = pixelAt(left0 + x, y);
                // The right side runs only for a pixel that differs, so unlike counts them all
                // while just the first three are reported.
                if (!colorNear(handedOut, pixelAt(left1 + x, y), 1) && ++unlike <= 3)
                    ADD_FAILURE() << "(" << x << ", " << y << ") "
                                  << colorNear(handedOut, pixelAt(left1 + x, y), 1).message();
                strongest = std::max<int>(strongest, handedOut.a);
                // A channel the tint takes out stays dark.
                if ((c.tint.r == 0 && handedOut.r) || (c.tint.g == 0 && handedOut.g) ||
                    (c.tint.b == 0 && handedOut.b))
                    ++untinted;
            }
        }
        EXPECT_EQ(unlike, 0);
        EXPECT_EQ(untinted, 0);
        // Two letters that were not drawn would be alike too, so the strongest alpha must reach
        // the expected opacity. This also catches an opacity applied twice, which would turn 128
        // into about 64.
        EXPECT_NEAR(strongest, c.opacity, 1);
        // The next case draws at the same place, so this label has to leave the scene first.
        scene->removeChild(parent);
    }
}

}  // namespace
}  // namespace ember::test

// The line layout of atlas labels: letters placed by character or by word, aligned, clipped and written
// as quads into the page batches.
#include <algorithm>

#include "ember/core/StringUtils.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/Label.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"

namespace ember {

namespace {

// A CJK character, a space and a line feed are words of their own; any other word runs up to the
// next of them.
int firstWordLength(const std::u16string& text, int offset, int textLength) {
    // The offset must lie inside the text. For "ab cd", offset 0 gives 2, offset 2 (the space)
    // gives 1 and offset 3 gives 2, so a caller adding up the results visits every unit once.
    char16_t character = text[offset];
    if (StringUtils::isCJKUnicode(character) || StringUtils::isUnicodeSpace(character) || character == u'\n')
        return 1;
    int length = 1;
    for (int index = offset + 1; index < textLength; ++index) {
        character = text[index];
        if (character == u'\n' || StringUtils::isUnicodeSpace(character) ||
            StringUtils::isCJKUnicode(character))
            break;
        ++length;
    }
    return length;
}

// The pen position, letter offsets and line height are divided by this factor to reach the label's
// units; letter widths and heights are used as they come.
float contentScale() {
    return RenderEnvironment::get()->getContentScaleFactor();
}

}  // namespace

void Label::recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex) {
    if (letterIndex < 0) return;
    // Grows the list but never shrinks it, so entries of a longer earlier text can remain past the
    // end; updateQuads and updateLetterSprites check the string length for that reason.
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    info.lineIndex = lineIndex;
    info.utf16Char = utf16Char;
    // The null output asks only whether the font has the character; the definition itself is
    // looked up again when the quads are built.
    info.valid = _fontAtlas && _fontAtlas->getLetterDefinitionForChar(utf16Char, nullptr);
    info.positionX = point.x;
    info.positionY = point.y;
    // No quad exists yet; updateQuads gives the real index.
    info.atlasIndex = -1;
}

// Keeps entry numbers equal to text positions when a unit draws nothing, such as a line feed or a
// character the font lacks. With valid false, updateQuads passes over the entry.
void Label::recordPlaceholderInfo(int letterIndex, char16_t utf16Char) {
    if (letterIndex < 0) return;
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.resize(letterIndex + 1);
    LetterInfo& info = _lettersInfo[letterIndex];
    info.utf16Char = utf16Char;
    info.valid = false;
    info.atlasIndex = -1;
}

float Label::advanceAfter(int index, const FontLetterDefinition& letterDef) const {
    float advance = letterDef.xAdvance + _additionalKerning;
    // The kerning between this letter and the next is stored under the next one's index, and the
    // list may end before it. An advance of 20 with additional kerning 1 and a stored -2 gives 19.
    if (index + 1 < static_cast<int>(_horizontalKernings.size())) advance += _horizontalKernings[index + 1];
    return advance;
}

void Label::startNewLine(LineState* state) {
    // The finished line's width must be saved before the reset; computeAlignmentOffset later needs
    // one width per line.
    _linesWidth.push_back(state->letterRight);
    state->letterRight = 0.0f;
    state->lineIndex++;
    state->nextX = 0.0f;
    // The pen moves in unscaled font units, so the spacing is multiplied by the scale while the
    // line height is not. Height 40, spacing 3 and scale 2 lower the pen by 46, which is 23 in
    // label units.
    state->nextY -= _lineHeight + _lineSpacing * contentScale();
}

// Breaks a line at whichever letter would cross the limit. The font atlas must be set, as it is
// used here without a check.
bool Label::multilineTextWrapByChar() {
    const int textLength = getStringLength();
    const float scale = contentScale();
    LineState state;
    FontLetterDefinition letterDef;
    Vec2 letterPosition;

    for (int index = 0; index < textLength; ++index) {
        const char16_t character = _utf16Text[index];
        // The break comes first, then the line feed falls into the placeholder branch like any
        // unit without a glyph.
        if (character == u'\n') startNewLine(&state);
        if (character == u'\r' || character == u'\n' ||
            !_fontAtlas->getLetterDefinitionForChar(character, &letterDef)) {
            recordPlaceholderInfo(index, character);
            continue;
        }

        const float letterX = (state.nextX + letterDef.offsetX) / scale;
        // The test for a pen past 0 lets the first letter of a line stay even when it is wider
        // than the limit, so no empty line is made for it. With limit 50 and letters 20 wide, the
        // third would end at 60 and moves down.
        if (_maxLineWidth > 0.0f && state.nextX > 0.0f && letterX + letterDef.width > _maxLineWidth) {
            startNewLine(&state);
            // The pen is back at 0 after the break, so the x worked out above no longer holds.
            letterPosition.x = letterDef.offsetX / scale;
        } else {
            letterPosition.x = letterX;
        }
        letterPosition.y = (state.nextY - letterDef.offsetY) / scale;
        recordLetterInfo(letterPosition, character, index, state.lineIndex);

        state.nextX += advanceAfter(index, letterDef);
        state.letterRight = letterPosition.x + letterDef.width;
        state.highestY = std::max(state.highestY, letterPosition.y);
        // A letter's recorded y is its top edge, so its lowest point is one height below.
        state.lowestY = std::min(state.lowestY, letterPosition.y - letterDef.height);
        state.longestLine = std::max(state.longestLine, state.letterRight);
    }
    finishLayout(state);
    return true;
}

// Lays out one word, or starts a new line and returns false if it does not fit. Progress is kept
// in locals and copied to the state only once the whole word is placed, so a failed try adds
// nothing to the width of the line being closed.
bool Label::placeWord(int index, int length, LineState* state) {
    const float scale = contentScale();
    float wordHighestY = state->highestY;
    float wordLowestY = state->lowestY;
    float wordRight = state->letterRight;
    float nextLetterX = state->nextX;
    FontLetterDefinition letterDef;
    for (int letterIndex = index; letterIndex < index + length; ++letterIndex) {
        const char16_t character = _utf16Text[letterIndex];
        if (character == u'\r' || !_fontAtlas->getLetterDefinitionForChar(character, &letterDef)) {
            recordPlaceholderInfo(letterIndex, character);
            continue;
        }
        const float letterX = (nextLetterX + letterDef.offsetX) / scale;
        // Tests the pen at the start of the word, not at this letter. A word that begins a line is
        // therefore never refused, however wide, and the second try after a break always succeeds.
        // With limit 50 and the pen at 40, two letters of 10 fail at the second, which would end
        // at 60.
        if (_maxLineWidth > 0.0f && state->nextX > 0.0f && letterX + letterDef.width > _maxLineWidth) {
            startNewLine(state);
            return false;
        }
        const Vec2 letterPosition(letterX, (state->nextY - letterDef.offsetY) / scale);
        // A letter recorded before the word is refused is simply overwritten, with its new line
        // and place, on the second try.
        recordLetterInfo(letterPosition, character, letterIndex, state->lineIndex);
        nextLetterX += advanceAfter(letterIndex, letterDef);
        wordRight = letterPosition.x + letterDef.width;
        wordHighestY = std::max(wordHighestY, letterPosition.y);
        wordLowestY = std::min(wordLowestY, letterPosition.y - letterDef.height);
    }
    state->nextX = nextLetterX;
    state->letterRight = wordRight;
    state->highestY = std::max(state->highestY, wordHighestY);
    state->lowestY = std::min(state->lowestY, wordLowestY);
    state->longestLine = std::max(state->longestLine, state->letterRight);
    return true;
}

bool Label::multilineTextWrapByWord() {
    const int textLength = getStringLength();
    LineState state;
    for (int index = 0; index < textLength;) {
        // Line feeds are taken here, so placeWord never has to break a line for one.
        if (_utf16Text[index] == u'\n') {
            startNewLine(&state);
            recordPlaceholderInfo(index, _utf16Text[index]);
            index++;
            continue;
        }
        const int length = firstWordLength(_utf16Text, index, textLength);
        // A word that does not fit starts the next line and is laid out again from its first unit.
        if (placeWord(index, length, &state)) index += length;
    }
    finishLayout(state);
    return true;
}

void Label::finishLayout(const LineState& state) {
    // startNewLine saves a width only when a line ends, so the last one is added here. Both
    // wrappers append, so _linesWidth has to be empty when layout begins. An empty text still
    // counts as one line of width 0.
    _linesWidth.push_back(state.letterRight);
    _numberOfLines = state.lineIndex + 1;
    _textDesiredHeight = (_numberOfLines * _lineHeight) / contentScale();
    // Spacing lies between lines only: two lines of height 40 at scale 2 with spacing 3 need 40 +
    // 3 = 43.
    if (_numberOfLines > 1) _textDesiredHeight += (_numberOfLines - 1) * _lineSpacing;

    Size contentSize(_labelWidth, _labelHeight);
    // A label dimension of zero or less means that side follows the text.
    if (_labelWidth <= 0.0f) contentSize.width = state.longestLine;
    if (_labelHeight <= 0.0f) contentSize.height = _textDesiredHeight;
    setContentSize(contentSize);

    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    // Letters may reach above the first line or below the last. The clipping limits move out by
    // that much so updateQuads does not cut them: a lowest point of -45 with a text height of 43
    // puts the bottom limit at -2.
    if (state.highestY > 0.0f) _tailoredTopY = contentSize.height + state.highestY;
    if (state.lowestY < -_textDesiredHeight) _tailoredBottomY = _textDesiredHeight + state.lowestY;
}

// Needs the content size, line count and widths from finishLayout, and gives each line a shift in
// x and the whole text one shift in y.
void Label::computeAlignmentOffset() {
    _linesOffsetX.clear();
    switch (_hAlignment) {
        case TextHAlignment::LEFT:
            _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f);
            break;
        case TextHAlignment::CENTER:
            // For a content width of 100 and a line of 60, centring shifts by 20 and right
            // alignment by 40.
            for (float lineWidth : _linesWidth)
                _linesOffsetX.push_back((_contentSize.width - lineWidth) / 2.0f);
            break;
        case TextHAlignment::RIGHT:
            for (float lineWidth : _linesWidth) _linesOffsetX.push_back(_contentSize.width - lineWidth);
            break;
    }
    // Lines are laid out from 0 downward, so the offset says where the top of the text goes. In a
    // height of 100, a text 43 high starts at 100, 71.5 or 43.
    switch (_vAlignment) {
        case TextVAlignment::TOP:
            _letterOffsetY = _contentSize.height;
            break;
        case TextVAlignment::CENTER:
            _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
            break;
        case TextVAlignment::BOTTOM:
            _letterOffsetY = _textDesiredHeight;
            break;
    }
}

void Label::updateQuads() {
    // The batches are emptied first because every letter is appended again below; each earlier
    // atlas index is void from here on.
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();

    FontLetterDefinition letterDef;
    const int count = std::min(_lengthOfString, static_cast<int>(_lettersInfo.size()));
    for (int index = 0; index < count; ++index) {
        LetterInfo& info = _lettersInfo[index];
        info.atlasIndex = -1;
        if (!info.valid || !_fontAtlas->getLetterDefinitionForChar(info.utf16Char, &letterDef)) continue;
        SpriteBatchNode* batch = batchForPage(letterDef.textureID);
        if (!batch) continue;

        _reusedRect = Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0.0f) {
            // Cuts what sticks out above by moving the rectangle down in the page as well. With
            // the limit at 100, a top of 105 and height 20, the rectangle starts 5 lower, is 15
            // high and is placed at 100.
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            if (py - letterDef.height < _tailoredBottomY)
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
        }
        // A letter clipped away whole, or one without area, gets no quad and keeps index -1.
        if (_reusedRect.size.height <= 0.0f || _reusedRect.size.width <= 0.0f) continue;

        // The quad's texture coordinates are worked out against its own page.
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.positionX + lineOffsetX(info.lineIndex), py);
        // The next free place is the current total, so indexes run from 0 separately in each
        // page's batch.
        const auto atlasIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        batch->insertQuadFromSprite(_reusedLetter, atlasIndex);
        // The atlas refuses a quad past its limit; then the letter has none.
        if (batch->getTextureAtlas()->getTotalQuads() > atlasIndex) info.atlasIndex = atlasIndex;
    }
}

// Brings the letters handed out as sprites in line with the new text. It has to run after
// updateQuads, since it copies the atlas indexes set there.
void Label::updateLetterSprites() {
    FontLetterDefinition letterDef;
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int index = it->first;
        Sprite* letter = it->second;
        if (index >= _lengthOfString || static_cast<size_t>(index) >= _lettersInfo.size()) {
            // The key and the sprite were read beforehand because erasing ends the iterator's
            // life; the returned one carries the loop on.
            it = _letters.erase(it);
            detachLetter(letter);
            Node::removeChild(letter, true);
            continue;
        }
        const LetterInfo& info = _lettersInfo[index];
        // Cleared for each letter so that a failed lookup cannot leave the previous letter's page
        // and size in place.
        letterDef = FontLetterDefinition();
        _fontAtlas->getLetterDefinitionForChar(info.utf16Char, &letterDef);
        SpriteBatchNode* batch = batchForPage(letterDef.textureID);
        letter->setTexture(_fontAtlas->getTexture(letterDef.textureID));
        if (letterDef.width <= 0.0f || letterDef.height <= 0.0f || !batch || info.atlasIndex < 0) {
            // Without an atlas, LabelLetter's updateTransform and updateColor write no quad, so
            // this letter cannot overwrite one that now belongs to another.
            letter->setTextureAtlas(nullptr);
        } else {
            letter->setTextureRect(Rect(letterDef.U, letterDef.V, letterDef.width, letterDef.height), false,
                                   Size(letterDef.width, letterDef.height));
            letter->setTextureAtlas(batch->getTextureAtlas());
            letter->setAtlasIndex(info.atlasIndex);
            // The rebuilt quad lacks what was done to the letter; its next transform writes it again.
            letter->setDirty(true);
        }
        // The sprite is placed by its middle while the entry holds the left and top edges: x 40
        // with width 20 gives 50 before the line's shift.
        letter->setPosition(info.positionX + letterDef.width / 2 + lineOffsetX(info.lineIndex),
                            info.positionY - letterDef.height / 2 + _letterOffsetY);
        ++it;
    }
}

}  // namespace ember

#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/BlendFunc.h"
#include "ember/core/Color.h"
#include "ember/core/Mat4.h"
#include "ember/core/Rect.h"
#include "ember/core/Size.h"
#include "ember/core/TextAlignment.h"
#include "ember/core/Vec2.h"
#include "ember/core/Vector.h"
#include "ember/renderer/CustomCommand.h"
#include "ember/renderer/FontDefinition.h"
#include "ember/renderer/QuadCommand.h"
#include "ember/scene/BlendProtocol.h"
#include "ember/scene/LabelProtocol.h"
#include "ember/scene/Node.h"
#include "ember/scene/TTFConfig.h"

namespace ember {

class EventCustom;
class EventListenerCustom;
class FontAtlas;
struct FontLetterDefinition;
class Sprite;
class SpriteBatchNode;
class Texture2D;

enum class LabelType : int32_t {
    TTF = 0,
    BMFONT = 1,
    CHARMAP = 2,
    STRING_TEXTURE = 3,
};

enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ALL = 4,
};

// The text node. With a glyph atlas (TrueType, bitmap or character-map font) it lays its UTF-16 text
// out itself and draws the letters as quads of one sprite batch per atlas page, refilled only when the
// content changes; with a system font it shows one sprite of the rendered text. Letters can be handed
// out as sprites that steer their quads. Content is brought up to date lazily, by visit, the content
// size, the bounding box and getLetter. Main thread only.
class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    struct LetterInfo {
        char16_t utf16Char = 0;
        bool valid = false;
        float positionX = 0.0f;
        float positionY = 0.0f;
        // The quad's index in its page's batch; -1 when the letter has no quad.
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    // Back to an empty system-font label ("Helvetica", 12), left and top aligned; every failed font
    // setter ends here.
    void reset();

    // ---- Fonts: each false (and the label reset) when no atlas can be had ----

    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // The image offset is in pixels of the page picture.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMapFile(const std::string& charMapFile, int itemWidth, int itemHeight,
                                int startCharMap);
    virtual bool setCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMapPlist(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // ---- Text ----

    // A text that is not valid UTF-8 is stored, but the letters keep the last valid one.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // 0 for either dimension follows the text; a width above 0 wraps lines at it.
    void setDimensions(float width, float height) {
        if (height != _labelHeight || width != _labelWidth) {
            _labelWidth = width;
            _labelHeight = height;
            _maxLineWidth = width;
            _contentDirty = true;
        }
    }
    Size getDimensions() const { return Size(_labelWidth, _labelHeight); }

    // ---- Effects: one of outline and glow at a time; the shadow goes with either ----

    // A drop shadow, offset in points. The blur radius has no effect.
    virtual void enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius);
    // An outline of `outlineSize` (pixels for TrueType fonts, points for system fonts); a size of 0
    // only recolours an outline already on. Bitmap and character-map labels show none.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize);
    // TrueType labels only: the glyphs are drawn from a distance field with a glow around them, in
    // place of an outline.
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableAllEffects();
    // NORMAL does nothing; ALL drops the shadow, the glow and the outline.
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    const Color4F& getEffectColor() const { return _effectColorF; }

    // ---- System fonts ----

    // Takes the font, alignments, dimensions, colour and effects of a system-font text.
    virtual void setFontDefinition(const FontDefinition& definition);
    // The label's system-font settings as the platform renders them (in points; shadow off).
    FontDefinition getFontDefinition() const;

    // Rebuilds the letters (or the system-font sprite) when the content is dirty.
    virtual void updateContent();
    // The sprite steering one letter's quad, made on first request; null for system-font labels,
    // placeholders and indices outside the text.
    virtual Sprite* getLetter(int letterIndex);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;

    // The label takes over the caller's reference: giving it the atlas it holds hands that one back.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    virtual bool alignText();
    // The program for the effect and the font kind, with its colour uniforms.
    virtual void updateShaderProgram();

    int getStringLength();

    // ---- Node ----

    std::string getDescription() const override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    // The text sprites and the letters handed out take the label's displayed values whether or not it
    // cascades: they are its content, not children of their own.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void updateColor() override;

    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

protected:
    // A TrueType label that no system font has been asked for since: its effects live in its atlas.
    bool staysTrueType() const;

    // ---- Layout ----

    // The running state of a wrap: the pen, the line and the extent of what is placed so far.
    struct LineState {
        int lineIndex = 0;
        float nextX = 0.0f;
        float nextY = 0.0f;
        float longestLine = 0.0f;
        float letterRight = 0.0f;
        float highestY = 0.0f;
        float lowestY = 0.0f;
    };

    bool multilineTextWrapByChar();
    bool multilineTextWrapByWord();
    // Closes the line at its right edge and moves the pen to the start of the next.
    void startNewLine(LineState* state);
    // Places the word of `length` units from `index` at the pen; false, with the line closed, when it
    // does not fit and must be laid out again on the next line.
    bool placeWord(int index, int length, LineState* state);
    // Pixels from a letter's pen position to the next one's: its advance, the kerning after it and the
    // additional kerning.
    float advanceAfter(int index, const FontLetterDefinition& letterDef) const;
    // Lines width, line count, desired height, content size and clipping bounds after a wrap.
    void finishLayout(const LineState& state);
    void recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char16_t utf16Char);
    void computeAlignmentOffset();
    void updateQuads();
    void updateLetterSprites();
    // Takes the character-map atlas, or resets the label without one.
    bool useCharMapAtlas(FontAtlas* atlas);
    // The batch of a page, or null.
    SpriteBatchNode* batchForPage(int page) const;
    float lineOffsetX(int lineIndex) const;
    // Lets the batches go, first taking every letter sprite off their atlases.
    void clearBatchNodes();
    // Takes a letter that leaves the label off its page's atlas.
    static void detachLetter(Sprite* letter);

    // ---- Drawing ----

    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowPass();
    void drawAllBatches();
    void updateLetterTransforms();

    // ---- System-font sprites, rendered by the platform's text drawing ----

    void updateSystemFontSprites();
    // The text sprite; none (and no content size) when the text cannot be rendered.
    void createSpriteForSystemFont(const FontDefinition& definition);
    // The shadow node: the text sprite's own texture when the shadow would render the same pixels,
    // else the text rendered again in the shadow colour.
    void createShadowSpriteForSystemFont(const FontDefinition& definition);
    // Gives a system-font sprite the label's blend function, camera, order and colours.
    void adoptSystemFontSprite(Sprite* sprite);
    void releaseSystemFontSprites();

    void onPurgeFontAtlas(EventCustom* event);
    void onResetFontAtlas(EventCustom* event);

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    bool _contentDirty = false;
    std::u16string _utf16Text;
    std::string _utf8Text;
    int _numberOfLines = 0;
    std::string _bmFontPath;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;
    bool _systemFontDirty = false;
    std::string _systemFont;
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;
    FontAtlas* _fontAtlas = nullptr;
    Vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;
    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    std::vector<int> _horizontalKernings;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF;
    Color4B _textColor;
    Color4F _textColorF;
    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity = 0;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;
    // Children of the label; the map holds no reference.
    std::unordered_map<int, Sprite*> _letters;
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
    // The atlas of the last purge, kept only to know the reset that belongs to it; never used.
    FontAtlas* _purgedFontAtlas = nullptr;
    // The arguments of the draw step the custom command runs.
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
};

}  // namespace ember

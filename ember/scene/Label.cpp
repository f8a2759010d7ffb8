/*
 * Renders a string either as glyph quads in batches over the pages of a font atlas, or as one
 * textured sprite when no atlas is held. Setters mostly store state and raise _contentDirty or
 * _systemFontDirty; updateContent does the work later, when visit, getContentSize or getLetter
 * needs it. Effects choose the shader program and, for TrueType text, sometimes another atlas.
 * draw queues either a quad command or a custom command that runs onDraw. The label holds
 * references to its atlas and text sprites, while _letters only points at child sprites, so its
 * entries must go when the children do.
 */
#include "ember/scene/Label.h"

#include <cmath>
#include <new>

#include "ember/core/EventCustom.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/Log.h"
#include "ember/core/RetainScope.h"
#include "ember/core/StringUtils.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/Renderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/renderer/TextureAtlas.h"
#include "ember/scene/Camera.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Font.h"
#include "ember/scene/FontAtlas.h"
#include "ember/scene/FontAtlasCache.h"
#include "ember/scene/LabelLetter.h"
#include "ember/scene/SceneDirector.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/VertexColor.h"

namespace ember {

namespace {

const char* const kPurgeFontAtlasEvent = "__em_PURGE_FONTATLAS";
const char* const kResetFontAtlasEvent = "__em_RESET_FONTATLAS";

Color4F toColor4F(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

Color4B withAlpha(const Color3B& color, uint8_t alpha) {
    return Color4B(color.r, color.g, color.b, alpha);
}

// Truncated towards zero and held in range: definitions come from callers, and a float beyond the
// integer's range has no integer value.
int truncatedInt(float value, int limit) {
    // The negated test also catches NaN, for which every comparison is false. With a limit of 255,
    // -300 gives -255, 254.9 gives 254 and 300 gives 255.
    if (!(value > -static_cast<float>(limit))) return std::isnan(value) ? 0 : -limit;
    if (value >= static_cast<float>(limit)) return limit;
    return static_cast<int>(value);
}

// Holds the result in 0 to 255: 127.5 gives 127, -4 and NaN give 0, 300 gives 255.
uint8_t truncatedByte(float value) {
    const int byte = truncatedInt(value, 255);
    return static_cast<uint8_t>(byte < 0 ? 0 : byte);
}

// A limit of 2^31 - 1 would round up to 2^31 as a float, so truncatedInt is given one that
// converts exactly.
constexpr int kIntLimit = 2147483520;  // the largest float below 2^31

}  // namespace

// ---- Construction ----

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // reset puts the alignments back to left and top, so the requested ones are stored only after
    // it.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // The callbacks capture this, so the destructor has to take both listeners off the dispatcher
    // before the label is gone.
    _purgeTextureListener = EventListenerCustom::create(
        kPurgeFontAtlasEvent, [this](EventCustom* event) { onPurgeFontAtlas(event); });
    _resetTextureListener = EventListenerCustom::create(
        kResetFontAtlasEvent, [this](EventCustom* event) { onResetFontAtlas(event); });
    // The command runs after draw has returned, so it reads the transform that draw stored in
    // members.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawTransformUpdated); };
    // Kept beyond the dispatcher's own reference: a reset of the director drops its listeners.
    for (EventListenerCustom* listener : {_purgeTextureListener, _resetTextureListener}) {
        if (listener) listener->retain();
    }
    if (_eventDispatcher) {
        if (_purgeTextureListener)
            _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
        if (_resetTextureListener)
            _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
    }
}

Label::~Label() {
    if (_fontAtlas) {
        // The letters go with the children; the map must not name them once they are freed.
        Label::removeAllChildrenWithCleanup(true);
        clearBatchNodes();
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    if (_reusedLetter) _reusedLetter->release();
    _reusedLetter = nullptr;
    for (EventListenerCustom* listener : {_purgeTextureListener, _resetTextureListener}) {
        if (!listener) continue;
        if (_eventDispatcher) _eventDispatcher->removeEventListener(listener);
        listener->release();
    }
    _purgeTextureListener = _resetTextureListener = nullptr;
    releaseSystemFontSprites();
}

// The font, size and text setters only record state and mark it dirty; the texture is rendered
// when the content is next needed. Returns null if the allocation fails. The result is
// autoreleased, so a caller that keeps it must retain it or add it to a parent.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment,
                                   TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

// Turns the label back into an empty system-font label, with its text and colours gone too. The
// atlas setters call this when their atlas cannot be had, so after a false result the caller has
// to set the string again.
void Label::reset() {
    releaseSystemFontSprites();
    // Removing the children detaches the letter sprites from the batch atlases, so it comes before
    // the batches and the font atlas are dropped.
    Label::removeAllChildrenWithCleanup(true);
    if (_reusedLetter) _reusedLetter->release();
    _reusedLetter = nullptr;
    _batchNodes.clear();
    _lettersInfo.clear();
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    // Forgetting the purged atlas stops a later reset event from bringing the TrueType font back.
    _purgedFontAtlas = nullptr;

    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf16Text.clear();
    _utf8Text.clear();

    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _bmFontPath.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;

    _horizontalKernings.clear();
    _additionalKerning = 0.0f;
    _lineHeight = 0.0f;
    _maxLineWidth = 0.0f;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _lineBreakWithoutSpaces = false;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;

    _effectColorF = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);

    _shadowDirty = false;
    _shadowEnabled = false;
    _useDistanceField = false;
    _useA8Shader = false;
    _blendFuncDirty = false;
    _isOpacityModifyRGB = false;
    _blendFunc = BlendFunc::PREMULTIPLIED;
    _insideBounds = true;
}

// ---- Fonts ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The cache hands over a reference, which setFontAtlas either stores or gives back.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!atlas) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    // The type is set before setFontAtlas, which reads it to decide whether to pick the shader
    // program itself. For TrueType text that choice waits until the effect below is known.
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // An outline rules out the distance field: a configuration with outlineSize 2 and
    // distanceFieldEnabled true is stored with the field off, and the effect becomes OUTLINE.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMapFile(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(
        FontAtlasCache::getFontAtlasCharMapFile(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(
        FontAtlasCache::getFontAtlasCharMapTexture(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMapPlist(const std::string& plistFile) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMapPlist(plistFile));
}

// The shared end of the three character-map setters. The type must be set before setFontAtlas,
// which for labels other than TrueType drops the effect to NORMAL and chooses the program.
bool Label::useCharMapAtlas(FontAtlas* atlas) {
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // The cache counted one more reference for an atlas the label already holds, so the extra one
    // goes back. The batches, the shader flags and the dirty state stay as they are.
    if (atlas == _fontAtlas) {
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas) {
        // The batches draw from the old atlas's textures, so they are cleared while its reference
        // is still held.
        clearBatchNodes();
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _fontAtlas = atlas;
    // A working sprite that is made once and kept across font changes; alignText attaches it to
    // the first batch. Its anchor is the top left corner.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        if (_reusedLetter) {
            _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
            _reusedLetter->retain();
            _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
        }
    }
    if (_fontAtlas) {
        _lineHeight = _fontAtlas->getLineHeight();
        // A new atlas only invalidates the layout here; the batches for its pages are created by
        // the next alignText.
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Only asks for the switch: an atlas in use stays until updateContent sees the flag. Passing the
// name already stored changes nothing, even on a label that draws from an atlas.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == _systemFont) return;
    _systemFont = systemFont;
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (_systemFontSize == fontSize) return;
    _systemFontSize = fontSize;
    _systemFontDirty = true;
}

// Maps the effect and the kind of atlas to a shader program, then looks the uniform locations up
// again, since they belong to one program. For TrueType text it has to run after a change of the
// effect or of the distance-field and A8 flags, or onDraw would set uniforms that do not fit.
void Label::updateShaderProgram() {
    const char* key = nullptr;
    bool effectUniform = false;
    switch (_currLabelEffect) {
        case LabelEffect::NORMAL:
            if (_useDistanceField) {
                key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
            } else if (_useA8Shader) {
                key = GLProgram::SHADER_NAME_LABEL_NORMAL;
            } else if (_shadowEnabled) {
                key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            } else {
                key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
            }
            break;
        case LabelEffect::OUTLINE:
            key = GLProgram::SHADER_NAME_LABEL_OUTLINE;
            effectUniform = true;
            break;
        case LabelEffect::GLOW:
            // Without a distance field the key stays null and the program in use is kept.
            if (_useDistanceField) {
                key = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
                effectUniform = true;
            }
            break;
        default:
            return;
    }
    if (key) setGLProgramState(GLProgramState::getForProgramKey(key));
    GLProgram* program = getGLProgram();
    if (!program) return;
    if (effectUniform) _uniformEffectColor = program->getUniformLocation("u_effectColor");
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

// ---- Text ----

void Label::setString(const std::string& text) {
    // The same text again costs no layout. For a new one the UTF-16 copy is made at once, so
    // getStringLength is right even before the next layout.
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    StringUtils::UTF8ToUTF16(_utf8Text, _utf16Text);
}

void Label::setTextColor(const Color4B& color) {
    // System-font text has its colour drawn into the texture and needs new pixels. TrueType text
    // gets it as a uniform in onDraw, so there storing it is enough.
    if (_currentLabelType == LabelType::STRING_TEXTURE && color != _textColor) _contentDirty = true;
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    (void)blurRadius;
    _shadowDirty = true;
    _shadowEnabled = true;
    // createShadowSpriteForSystemFont reads the offset, colour and opacity from these members, so
    // they are stored before the sprite is rebuilt below.
    _shadowOffset = offset;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    // A system-font label already rendered: a new colour needs new pixels, a new offset only a move.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        // _shadowColor4F still holds the previous colour here; it is overwritten only after this
        // comparison.
        if (_shadowNode && shadowColor != _shadowColor4F) {
            _shadowNode->release();
            _shadowNode = nullptr;
        }
        if (_shadowNode) {
            _shadowNode->setPosition(Vec2(offset.width, offset.height));
        } else {
            createShadowSpriteForSystemFont(getFontDefinition());
        }
    }
    _shadowColor4F = toColor4F(shadowColor);
    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
        // The shadow pass draws the page quads itself and needs the full model-view-projection program.
        setGLProgramState(GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of zero or less matters only while an outline is on.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) return;
    if (staysTrueType()) {
        // The outline lives in the atlas: another size is another atlas.
        _effectColorF = toColor4F(outlineColor);
        // With an unchanged size only the colour differs, and onDraw sends that as a uniform. For
        // a new size setTTFConfig also switches the effect to OUTLINE; when the font cannot be
        // had, it has reset the label, effect colour included.
        if (outlineSize > 0 && outlineSize != _fontConfig.outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
        return;
    }
    // Also when the outline was switched off with these very settings: enabling it again must show it.
    if (outlineColor != _effectColorF || static_cast<float>(outlineSize) != _outlineSize ||
        _currLabelEffect != LabelEffect::OUTLINE) {
        _effectColorF = toColor4F(outlineColor);
        _outlineSize = static_cast<float>(outlineSize);
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
}

void Label::enableGlow(const Color4B& glowColor) {
    if (!staysTrueType()) return;
    if (!_fontConfig.distanceFieldEnabled) {
        // A glow is drawn from a distance field, which an outlined atlas cannot have.
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        // A font that cannot be had has reset the label: there is nothing left to glow.
        if (!setTTFConfig(config)) return;
        _contentDirty = true;
    }
    // When the atlas was swapped, setTTFConfig left the effect at NORMAL with a matching program,
    // so GLOW is set after it and the program chosen again.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
        case LabelEffect::NORMAL:
            break;
        case LabelEffect::OUTLINE:
            if (_currLabelEffect != LabelEffect::OUTLINE) break;
            // TrueType text needs an atlas without the outline. System-font text needs only the
            // dirty flag, because getFontDefinition leaves out the stroke once the effect is no
            // longer OUTLINE.
            if (staysTrueType()) {
                _fontConfig.outlineSize = 0;
                setTTFConfig(_fontConfig);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
            break;
        case LabelEffect::SHADOW:
            if (!_shadowEnabled) break;
            _shadowEnabled = false;
            if (_shadowNode) _shadowNode->release();
            _shadowNode = nullptr;
            // Without the shadow pass the page quads go to the renderer, which has transformed them
            // already: the full model-view-projection program would transform them twice.
            if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP) {
                setGLProgramState(
                    GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
            }
            break;
        case LabelEffect::GLOW:
            if (_currLabelEffect != LabelEffect::GLOW) break;
            // The distance-field atlas stays in use; updateShaderProgram then picks the plain
            // distance-field program for it.
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
            break;
        case LabelEffect::ALL:
            disableEffect(LabelEffect::SHADOW);
            disableEffect(LabelEffect::GLOW);
            disableEffect(LabelEffect::OUTLINE);
            break;
    }
}

bool Label::staysTrueType() const {
    // A system font asked for since: the next update lets the atlas go, and a new TrueType
    // configuration here would cancel the switch.
    return _currentLabelType == LabelType::TTF && !_systemFontDirty;
}

void Label::disableAllEffects() {
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // The flag records that a caller chose the blend function: adoptSystemFontSprite overrides a
    // new sprite's own one only when it is set.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
    }
}

// ---- Content ----

void Label::updateContent() {
    // A requested system font wins over an atlas: letting the atlas go here sends the code below
    // down the sprite path.
    if (_systemFontDirty) {
        if (_fontAtlas) {
            clearBatchNodes();
            FontAtlasCache::releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    // Both paths start without text sprites. If one were left while an atlas is in use, visit
    // would draw it in place of the glyph quads.
    releaseSystemFontSprites();

    if (_fontAtlas) {
        StringUtils::UTF8ToUTF16(_utf8Text, _utf16Text);
        // An atlas without a font object gives an empty list, so the kernings of an earlier text
        // cannot linger.
        _horizontalKernings = _fontAtlas->getFont()
                                  ? _fontAtlas->getFont()->getHorizontalKerningForText(_utf16Text)
                                  : std::vector<int>();
        alignText();
    } else {
        updateSystemFontSprites();
    }
    _contentDirty = false;
}

// ---- System fonts ----

void Label::setFontDefinition(const FontDefinition& definition) {
    setSystemFontName(definition.fontName);
    setSystemFontSize(static_cast<float>(definition.fontSize));
    // The definition describes system-font text: a label drawing from an atlas becomes one, also
    // when the name and size are those it had stored.
    if (_fontAtlas) requestSystemFontRefresh();
    // The alignments are drawn into the texture: another one needs new pixels.
    if (definition.alignment != _hAlignment || definition.verticalAlignment != _vAlignment) {
        _hAlignment = definition.alignment;
        _vAlignment = definition.verticalAlignment;
        _contentDirty = true;
    }
    setDimensions(definition.dimensions.width, definition.dimensions.height);
    setTextColor(withAlpha(definition.fillColor, definition.fontAlpha));
    // An outline enabled while staysTrueType holds would fetch another atlas, so the request for
    // the system font comes earlier in this method. Stroke sizes lose their fraction: 2.7 becomes
    // 2.
    const FontStroke& stroke = definition.stroke;
    if (stroke.enabled && stroke.size > 0.0f)
        enableOutline(withAlpha(stroke.color, stroke.alpha), truncatedInt(stroke.size, kIntLimit));
    const FontShadow& shadow = definition.shadow;
    // The shadow is passed on as black, with the opacity scaled to a byte: 0.5 gives 127.5 and so
    // an alpha of 127.
    if (shadow.enabled) {
        enableShadow(Color4B(0, 0, 0, truncatedByte(shadow.opacity * 255.0f)), shadow.offset,
                     truncatedInt(shadow.blur, kIntLimit));
    }
}

FontDefinition Label::getFontDefinition() const {
    FontDefinition definition;
    definition.fontName = _systemFont;
    definition.fontSize = truncatedInt(_systemFontSize, kIntLimit);
    definition.alignment = _hAlignment;
    definition.verticalAlignment = _vAlignment;
    definition.dimensions = Size(_labelWidth, _labelHeight);
    definition.fillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition.fontAlpha = _textColor.a;
    // The shadow is not part of the text's texture: it is a sprite of its own, which
    // createShadowSpriteForSystemFont builds.
    definition.shadow.enabled = false;
    // _outlineSize belongs to the system-font path of enableOutline. A TrueType outline keeps its
    // size in _fontConfig and does not appear in the definition.
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f) {
        FontStroke& stroke = definition.stroke;
        stroke.enabled = true;
        stroke.size = _outlineSize;
        stroke.color = Color3B(truncatedByte(_effectColorF.r * 255.0f), truncatedByte(_effectColorF.g * 255.0f),
                               truncatedByte(_effectColorF.b * 255.0f));
        stroke.alpha = truncatedByte(_effectColorF.a * 255.0f);
    } else {
        definition.stroke.enabled = false;
    }
    return definition;
}

void Label::updateSystemFontSprites() {
    // One definition serves both sprites. The text comes first, because the shadow is built only
    // when _textSprite exists and may share its texture.
    const FontDefinition definition = getFontDefinition();
    createSpriteForSystemFont(definition);
    if (_shadowEnabled) createShadowSpriteForSystemFont(definition);
}

namespace {

// A sprite over a new texture of the text, or null; the sprite holds the only reference.
Sprite* spriteOfText(const std::string& text, const FontDefinition& definition) {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    Sprite* sprite = texture->initWithText(text.c_str(), definition) ? Sprite::createWithTexture(texture) : nullptr;
    texture->release();
    return sprite;
}

}  // namespace

void Label::createSpriteForSystemFont(const FontDefinition& definition) {
    // Set before rendering, so a failure still leaves a system-font label, with no sprite and a
    // size of zero. Only a failure with actual text is logged.
    _currentLabelType = LabelType::STRING_TEXTURE;
    Sprite* sprite = spriteOfText(_utf8Text, definition);
    if (!sprite) {
        if (!_utf8Text.empty()) log("Label::createSpriteForSystemFont: the text could not be rendered");
        setContentSize(Size::ZERO);
        return;
    }
    adoptSystemFontSprite(sprite);
    _textSprite = sprite;
    setContentSize(sprite->getContentSize());
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& definition) {
    if (!_textSprite) return;
    Sprite* shadow = nullptr;
    // With no stroke and the same colour and alpha, the shadow's pixels would equal the text's, so
    // one texture serves both sprites.
    if (!definition.stroke.enabled && definition.fillColor == _shadowColor3B &&
        definition.fontAlpha == _shadowOpacity) {
        shadow = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDefinition = definition;
        // Fill and stroke both take the shadow colour while the stroke keeps its size, so outlined
        // text casts a single-coloured shadow of the full outlined shape.
        shadowDefinition.fillColor = _shadowColor3B;
        shadowDefinition.fontAlpha = _shadowOpacity;
        shadowDefinition.stroke.color = _shadowColor3B;
        shadowDefinition.stroke.alpha = _shadowOpacity;
        shadow = spriteOfText(_utf8Text, shadowDefinition);
    }
    if (!shadow) return;
    adoptSystemFontSprite(shadow);
    shadow->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    _shadowNode = shadow;
}

// The sprite is not added as a child, so nothing reaches it through the scene graph: camera mask,
// global order, colour and opacity are copied here, and the label's own overrides forward later
// changes. The retain is paired with the release in releaseSystemFontSprites.
void Label::adoptSystemFontSprite(Sprite* sprite) {
    if (_blendFuncDirty) sprite->setBlendFunc(_blendFunc);
    sprite->setCameraMask(getCameraMask(), true);
    sprite->setGlobalZOrder(_globalZOrder);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->retain();
    sprite->updateDisplayedColor(_displayedColor);
    sprite->updateDisplayedOpacity(_displayedOpacity);
}

// Both pointers are cleared, so a second call, as from the destructor after reset, releases
// nothing twice.
void Label::releaseSystemFontSprites() {
    if (_textSprite) _textSprite->release();
    if (_shadowNode) _shadowNode->release();
    _textSprite = _shadowNode = nullptr;
}

// Lays the text out in steps that build on each other: glyph definitions, batches, line breaks,
// alignment offsets, quads, then colours. An empty text or a missing atlas gives a size of zero;
// the result is true on every path.
bool Label::alignText() {
    if (!_fontAtlas || _utf16Text.empty()) {
        setContentSize(Size::ZERO);
        return true;
    }
    _fontAtlas->prepareLetterDefinitions(_utf16Text);
    // Starts behind the pages that already have a batch: with 2 batches, page 2 is the first one
    // asked for. Running after prepareLetterDefinitions lets it find pages added for this text.
    // The first page without a texture ends the loop.
    for (int page = static_cast<int>(_batchNodes.size());; ++page) {
        Texture2D* texture = _fontAtlas->getTexture(page);
        if (!texture) break;
        SpriteBatchNode* batch =
            SpriteBatchNode::createWithTexture(texture, SpriteBatchNode::DEFAULT_CAPACITY);
        if (!batch) break;
        // The label's opacity mode and blend function follow the page added last.
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = batch->getBlendFunc();
        batch->setAnchorPoint(Vec2(0.0f, 1.0f));
        batch->setPosition(Vec2::ZERO);
        _batchNodes.pushBack(batch);
    }
    if (_batchNodes.empty() || !_reusedLetter) return true;
    _reusedLetter->setBatchNode(_batchNodes.at(0));

    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    // Wrapping by word needs a width limit. Without one, or when lines may break inside words, the
    // character version runs.
    if (_maxLineWidth > 0 && !_lineBreakWithoutSpaces) {
        multilineTextWrapByWord();
    } else {
        multilineTextWrapByChar();
    }
    computeAlignmentOffset();
    updateQuads();
    updateLetterSprites();
    // Colours come after updateQuads, since updateColor writes into the quads the atlases hold at
    // that moment.
    updateColor();
    return true;
}

void Label::clearBatchNodes() {
    // Letter sprites point into the batches' atlases; they must not write there once the batches go.
    for (auto& entry : _letters) entry.second->setTextureAtlas(nullptr);
    if (_reusedLetter) _reusedLetter->setBatchNode(nullptr);
    _batchNodes.clear();
}

// Null for a page without a batch; getLetter then leaves the letter without an atlas to write
// into.
SpriteBatchNode* Label::batchForPage(int page) const {
    return page >= 0 && page < _batchNodes.size() ? _batchNodes.at(page) : nullptr;
}

// A line with no stored offset counts as unshifted.
float Label::lineOffsetX(int lineIndex) const {
    return lineIndex >= 0 && static_cast<size_t>(lineIndex) < _linesOffsetX.size() ? _linesOffsetX[lineIndex]
                                                                                   : 0.0f;
}

// Counts UTF-16 units, so a character above U+FFFF counts as two. The count is also stored in
// _lengthOfString, which getLetter and draw use as a bound.
int Label::getStringLength() {
    _lengthOfString = static_cast<int>(_utf16Text.length());
    return _lengthOfString;
}

// ---- Letters ----

Sprite* Label::getLetter(int letterIndex) {
    // System-font text is one sprite, so it has no letters to hand out.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) return nullptr;
    // The layout runs before the bounds are checked, because the text length, the letter records
    // and the atlas indices are current only after it.
    if (_contentDirty) updateContent();
    if (_textSprite || !_fontAtlas || letterIndex < 0 || letterIndex >= _lengthOfString ||
        static_cast<size_t>(letterIndex) >= _lettersInfo.size())
        return nullptr;
    const LetterInfo& info = _lettersInfo[letterIndex];
    if (!info.valid) return nullptr;

    auto found = _letters.find(letterIndex);
    // An index keeps giving the same sprite until that child is removed, so changes a caller made
    // to it survive.
    if (found != _letters.end()) return found->second;

    FontLetterDefinition definition;
    _fontAtlas->getLetterDefinitionForChar(info.utf16Char, &definition);
    Sprite* letter = nullptr;
    // A glyph without area, as a space can be, still gets a child node, but without texture, atlas
    // or position.
    if (definition.width <= 0 || definition.height <= 0) {
        letter = LabelLetter::create();
    } else {
        const Rect rect(definition.U, definition.V, definition.width, definition.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(definition.textureID), rect);
        if (!letter) return nullptr;
        SpriteBatchNode* batch = batchForPage(definition.textureID);
        letter->setTextureAtlas(batch && info.atlasIndex >= 0 ? batch->getTextureAtlas() : nullptr);
        letter->setAtlasIndex(info.atlasIndex);
        // Half the size moves the point from the glyph's top left corner to its centre. With
        // positionX 10, width 8 and a line offset of 4, x is 18; with positionY 30, height 12 and
        // a letter offset of 2, y is 26.
        letter->setPosition(info.positionX + definition.width / 2 + lineOffsetX(info.lineIndex),
                            info.positionY - definition.height / 2 + _letterOffsetY);
    }
    if (!letter) return nullptr;
    // Its own opacity and colour stay full: the label's displayed ones are laid over them, once.
    letter->updateDisplayedColor(_displayedColor);
    letter->updateDisplayedOpacity(_displayedOpacity);
    // addChild keeps the sprite alive. The map holds a bare pointer, which removeChild and
    // removeAllChildrenWithCleanup take out again.
    addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

// ---- Node ----

std::string Label::getDescription() const {
    return StringUtils::format("<Label | Tag = %d, Label = >", _tag) + _utf8Text;
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(uint16_t mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite) {
        _textSprite->setCameraMask(mask, applyChildren);
        if (_shadowNode) _shadowNode->setCameraMask(mask, applyChildren);
    }
}

const Size& Label::getContentSize() const {
    // Layout is lazy, so a const getter may have to perform it, hence the cast. Reading the size
    // between two setters therefore costs a layout or a text rendering each time.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called for its effect: it brings _contentSize up to date before Node works out the box.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::removeChild(Node* child, bool cleanup) {
    // The letter's entry goes first: the child may go with its last reference.
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            detachLetter(it->second);
            _letters.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    // The children's exit callbacks may take the label out of the tree.
    const RetainScope keep(this);
    for (auto& entry : _letters) detachLetter(entry.second);
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
}

void Label::detachLetter(Sprite* letter) {
    // A letter kept by someone else outlives the label's pages: it must not write into them.
    letter->setTextureAtlas(nullptr);
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Node computes _displayedColor first; the lines below pass that result on to the sprites that
    // are not children and to the letters.
    Node::updateDisplayedColor(parentColor);
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
    }
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& entry : _letters) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    // Letters stand for parts of the text, so they keep the label's displayed opacity even when it
    // no longer cascades to children.
    for (auto& entry : _letters) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::disableCascadeColor() {
    Node::disableCascadeColor();
    for (auto& entry : _letters) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB == _isOpacityModifyRGB) return;
    _isOpacityModifyRGB = isOpacityModifyRGB;
    // The flag goes into the vertex colour, so quads that are already laid out have to be coloured
    // again.
    updateColor();
}

// Gives all four corners of each quad on every page the same colour. Before the first layout there
// are no batches; alignText calls this again once they are filled.
void Label::updateColor() {
    if (_batchNodes.empty()) return;
    const Color4B color = vertexColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        const ssize_t count = atlas->getTotalQuads();
        if (count <= 0) continue;
        TexturedQuad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

// ---- Drawing ----

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A label without text is still visited when it has children, since they draw on their own.
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    // Layout can change the content size, so it runs before the transform is worked out.
    if (_systemFontDirty || _contentDirty) updateContent();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow's transform is that of the label moved by the offset: at position (100, 50) with
    // offset (2, -2) it is computed for (102, 48). The position is shifted only for the call to
    // transform and then put back. Each change marks the transform dirty, so that no matrix cached
    // for the other position is used.
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformDirty();
        _shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children and the text sprite carry camera masks of their own, so the visit goes on for them
    // even when this camera does not see the label.
    if (_children.empty() && !_textSprite && !visibleByCamera) return;

    _director->pushModelViewMatrix(_modelViewTransform);
    auto drawSelf = [&] {
        if (_textSprite) {
            // The shadow is visited first so that the text lies over it.
            if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, flags);
            _textSprite->visit(renderer, _modelViewTransform, flags);
        } else if (visibleByCamera && !_utf8Text.empty()) {
            draw(renderer, _modelViewTransform, flags);
        }
    };
    if (!_children.empty()) {
        // The loops below split at the first child whose order is 0 or more, which works only on a
        // sorted list. Children with a negative order come before the text, the others after it.
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf();
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else {
        drawSelf();
    }
    _director->popModelViewMatrix();
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || _batchNodes.empty() || _lengthOfString <= 0) return;

    const Camera* visiting = Camera::getVisitingCamera();
    // The last visibility result is reused only for the default camera, with an unmoved label and
    // an unchanged view. Another camera may see a different area, so there the test runs again.
    const bool reuse = visiting && visiting == Camera::getDefaultCamera() &&
                       !(flags & FLAGS_TRANSFORM_DIRTY) && !visiting->isViewProjectionUpdated();
    if (!reuse) _insideBounds = renderer->isVisibleOnScreen(transform, _contentSize);
    if (!_insideBounds) return;

    // A shadow needs a second pass and TrueType text needs colour uniforms; both are set up in
    // onDraw, so these labels queue the custom command instead of their quads.
    if (_shadowEnabled || _currentLabelType == LabelType::TTF ||
        _currentLabelType == LabelType::STRING_TEXTURE) {
        _drawTransform = transform;
        _drawTransformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
        _customCommand.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommand);
        return;
    }

    // One page on this path: letters of other pages are drawn by the custom command only.
    updateLetterTransforms();
    TextureAtlas* atlas = _batchNodes.at(0)->getTextureAtlas();
    if (atlas->getTotalQuads() <= 0) return;
    Texture2D* texture = atlas->getTexture();
    _quadCommand.init(_globalZOrder, texture ? texture->getName() : 0, getGLProgramState(), _blendFunc,
                      atlas->getQuads(), atlas->getTotalQuads(), transform, flags);
    renderer->addCommand(&_quadCommand);
}

// Letter sprites write into the same atlases as the label's quads, so each drawing path calls this
// before it uses the quads; otherwise a moved letter would show at its old place.
void Label::updateLetterTransforms() {
    for (auto& entry : _letters) entry.second->updateTransform();
}

void Label::drawAllBatches() {
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
}

void Label::onDraw(const Mat4& transform, bool transformUpdated) {
    (void)transformUpdated;
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_shadowEnabled) drawShadowPass();

    // The shadow pass leaves its own transform in the program, so the text's transform is applied
    // after it.
    program->applyBuiltinUniforms(transform);
    updateLetterTransforms();
    // Only TrueType text takes its colours from uniforms here; the other kinds carry them in the
    // vertices that updateColor fills.
    if (_currentLabelType == LabelType::TTF) {
        const Color4F& text = _textColorF;
        const Color4F& effect = _effectColorF;
        switch (_currLabelEffect) {
            case LabelEffect::NORMAL:
                program->setUniform4f(_uniformTextColor, text.r, text.g, text.b, text.a);
                break;
            case LabelEffect::GLOW:
                program->setUniform4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
                program->setUniform4f(_uniformTextColor, text.r, text.g, text.b, text.a);
                break;
            case LabelEffect::OUTLINE:
                // The outline first, then the glyphs over it with the outline channel switched off.
                program->setUniform4f(_uniformTextColor, text.r, text.g, text.b, text.a);
                program->setUniform4f(_uniformEffectColor, effect.r, effect.g, effect.b, effect.a);
                drawAllBatches();
                program->setUniform4f(_uniformEffectColor, effect.r, effect.g, effect.b, 0.0f);
                break;
            default:
                break;
        }
    }
    // For outlined TrueType text this is the second draw, over the outline; for the rest it is the
    // only one.
    drawAllBatches();
}

void Label::drawShadowPass() {
    GLProgram* program = getGLProgram();
    if (_currentLabelType == LabelType::TTF) {
        const Color4F& shadow = _shadowColor4F;
        // The text and effect uniforms both take the shadow colour, so an outline or glow becomes
        // part of the shadow's shape. onDraw sets the real colours again afterwards.
        program->setUniform4f(_uniformTextColor, shadow.r, shadow.g, shadow.b, shadow.a);
        if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW)
            program->setUniform4f(_uniformEffectColor, shadow.r, shadow.g, shadow.b, shadow.a);
        program->applyBuiltinUniforms(_shadowTransform);
        updateLetterTransforms();
        drawAllBatches();
        return;
    }
    // Without colour uniforms the quads themselves have to change colour for this pass and back
    // again. The opacity is swapped before each setColor, so that the recolouring it sets off
    // finds both values in place. _realColor is saved because it is the label's own colour, before
    // any parent's is laid over it.
    const Color3B oldColor = _realColor;
    const uint8_t oldOpacity = _displayedOpacity;
    _displayedOpacity = _shadowOpacity;
    setColor(_shadowColor3B);
    program->applyBuiltinUniforms(_shadowTransform);
    updateLetterTransforms();
    drawAllBatches();
    _displayedOpacity = oldOpacity;
    setColor(oldColor);
}

// ---- Font-atlas events ----

void Label::onPurgeFontAtlas(EventCustom* event) {
    // Only a TrueType label that holds the very atlas named by the event reacts. _fontConfig is
    // left alone, because onResetFontAtlas fetches the new atlas from it.
    if (!_fontAtlas || _currentLabelType != LabelType::TTF || event->getUserData() != _fontAtlas) return;
    // The letters stay children of the label, but their texture is a page of the atlas being let
    // go.
    for (auto& entry : _letters) entry.second->setTexture(static_cast<Texture2D*>(nullptr));
    clearBatchNodes();
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
    // The atlas may be gone now: it is remembered only to know its reset.
    _purgedFontAtlas = _fontAtlas;
    _fontAtlas = nullptr;
}

void Label::onResetFontAtlas(EventCustom* event) {
    // The remembered atlas is compared by address and never read through, since it may no longer
    // exist.
    if (!_purgedFontAtlas || _currentLabelType != LabelType::TTF || event->getUserData() != _purgedFontAtlas)
        return;
    _purgedFontAtlas = nullptr;
    setTTFConfig(_fontConfig);
    // getLetter can trigger a layout that touches _letters, so the indices are copied before the
    // loop. When setTTFConfig failed, it has reset the label and removed the letters, and the list
    // is empty.
    std::vector<int> indices;
    indices.reserve(_letters.size());
    for (auto& entry : _letters) indices.push_back(entry.first);
    for (int index : indices) getLetter(index);
}

}  // namespace ember

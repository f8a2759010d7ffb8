/*
 * Builds a system font label from the default name and the current default size, then hands it to
 * the label item's own setup.
 */
#include "ember/scene/MenuItemFont.h"

#include <new>

#include "ember/core/TextAlignment.h"
#include "ember/scene/Label.h"

namespace ember {

namespace {

int g_defaultFontSize = 32;
const char* const kDefaultFontName = "Marker Felt";

}  // namespace

MenuItemFont* MenuItemFont::create(const std::string& text) {
    return createAutoreleased(new (std::nothrow) MenuItemFont(), &MenuItemFont::initWithString, text, Callback());
}

void MenuItemFont::setFontSize(int size) {
    g_defaultFontSize = size;
}

int MenuItemFont::getFontSize() {
    return g_defaultFontSize;
}

bool MenuItemFont::initWithString(const std::string& text, const Callback& callback) {
    _fontName = kDefaultFontName;
    // The size is copied, so a later setFontSize leaves this item alone.
    _fontSize = g_defaultFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    // Tested here because initWithLabel accepts a null label and would report success.
    if (!label) return false;
    return initWithLabel(label, callback);
}

}  // namespace ember

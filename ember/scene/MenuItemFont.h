#pragma once

#include <string>

#include "ember/scene/MenuItemLabel.h"

namespace ember {

// A label item whose label is text in a system font, of the default name and size that hold when the
// item is made.
class MenuItemFont : public MenuItemLabel {
public:
    // An item without a callback (set one with setCallback).
    static MenuItemFont* create(const std::string& text);

    // The size of items made from now on (32 until set).
    static void setFontSize(int size);
    static int getFontSize();

    bool initWithString(const std::string& text, const Callback& callback);

    // The font the item was made with.
    int getItemFontSize() const { return _fontSize; }
    const std::string& getItemFontName() const { return _fontName; }

protected:
    MenuItemFont() = default;

    int _fontSize = 0;
    std::string _fontName;
};

}  // namespace ember

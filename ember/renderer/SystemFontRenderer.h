#pragma once

#include "ember/core/Data.h"
#include "ember/renderer/FontDefinition.h"

namespace ember {

// Draws a system-font text, its definition already in pixels, into premultiplied RGBA rows from the
// top, giving the bitmap's width and height and whether its colours are premultiplied; empty data
// when nothing could be drawn. `alignment` holds the horizontal code in its low nibble (1 left,
// 2 right, 3 centre) and the vertical one in its high nibble (1 top, 2 bottom, 3 centre).
using SystemFontRenderer = Data (*)(const char* text, const FontDefinition& definition, unsigned char alignment,
                                    int* width, int* height, bool* premultiplied);

// Text drawing belongs to the platform, which installs its renderer here at start-up; until one is
// installed, textures of text cannot be made. Null removes it.
void setSystemFontRenderer(SystemFontRenderer renderer);
SystemFontRenderer getSystemFontRenderer();

}  // namespace ember

/*
 * Holds one renderer pointer for the whole process in file-local storage; a later set replaces the
 * earlier.
 */
#include "ember/renderer/SystemFontRenderer.h"

namespace ember {

namespace {
SystemFontRenderer g_systemFontRenderer = nullptr;
}

void setSystemFontRenderer(SystemFontRenderer renderer) {
    g_systemFontRenderer = renderer;
}

SystemFontRenderer getSystemFontRenderer() {
    return g_systemFontRenderer;
}

}  // namespace ember

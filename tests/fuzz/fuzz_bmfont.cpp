#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ember/core/AutoreleasePool.h"
#include "ember/core/AutoreleasePoolManager.h"
#include "ember/scene/BMFontConfiguration.h"

// Where a checksum of what was read goes, so that reading it is not optimised away.
volatile unsigned g_sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::BMFontConfiguration* config =
        ember::BMFontConfiguration::createWithData(data, size, "fonts/fuzz.fnt");
    if (config) {
        unsigned sum = static_cast<unsigned>(config->getCommonHeight()) +
                       static_cast<unsigned>(config->getPadding().left);
        for (const ember::BMFontDef& d : config->getFontDefs()) {
            // The rectangle's bits: its values may be any finite float.
            uint32_t bits = 0;
            std::memcpy(&bits, &d.rect.size.width, sizeof bits);
            sum += d.charID + bits + static_cast<unsigned>(d.xAdvance);
            if (config->getFontDef(d.charID) == nullptr) __builtin_trap();
        }
        for (const auto& pair : config->getKerningDictionary())
            sum += pair.first + static_cast<unsigned>(pair.second);
        sum += static_cast<unsigned>(config->getAtlasName().size() + config->getCharacterSet().size());
        g_sink = sum;
    }
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

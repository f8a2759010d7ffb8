// The file-name lookup dictionary: any bytes as the property list it is loaded from, then names
// resolved through it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/core/FileUtils.h"
#include "ember/core/Value.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ember::FileUtils* files = ember::FileUtils::getInstance();
    const std::string path = ember::fuzz::writeScratchFile("lookup.plist", data, size);
    files->loadFilenameLookupFromFile(path);
    // Names the dictionary may remap, resolved against the scratch folder.
    for (const char* name : {"hero.png", "lookup.plist", "", "a/b.png"}) {
        const std::string remapped = files->fullPathForFilename(name);
        (void)remapped;
    }
    const ember::ValueMap dict = files->getValueMapFromFile(path);
    const auto names = dict.find("filenames");
    if (names != dict.end() && names->second.getType() == ember::Value::Type::MAP) {
        for (const auto& entry : names->second.asValueMap()) (void)files->fullPathForFilename(entry.first);
    }
    files->setFilenameLookup(ember::ValueMap());
    return 0;
}

// The user-defaults store file: any bytes as the file a store starts from (read, or moved aside when
// damaged), then a change that is saved and read back by a new store.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/platform/host/UserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ember::fuzz::clearScratchFolder();
    const std::string path = ember::fuzz::writeScratchFile("store.plist", data, size);
    bool saved = false;
    {
        ember::host::UserDefaults store(path);
        saved = store.setIntegerForKey("fuzz.count", 7) && store.setStringForKey("fuzz.name", "seven");
        if (saved != store.synchronize()) __builtin_trap();
    }
    if (saved) {
        // What was saved reads back, beside whatever the file held.
        ember::host::UserDefaults again(path);
        if (again.integerForKey("fuzz.count") != 7) __builtin_trap();
        const auto name = again.stringForKey("fuzz.name");
        if (!name || *name != "seven") __builtin_trap();
    }
    return 0;
}

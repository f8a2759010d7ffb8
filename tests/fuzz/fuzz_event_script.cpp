// The script of a headless run: any bytes read as lines of events.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ember/platform/host/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ember::host::EventScript script;
    const bool read = script.parse(text, "fuzz");
    if (!read && !script.empty()) __builtin_trap();  // a refused script is left as it was
    for (const ember::host::DisplayEvent& event : script.eventsAt(script.lastFrame())) {
        if (event.kind == ember::host::DisplayEvent::Kind::SCREENSHOT &&
            !ember::host::EventScript::isScreenshotName(event.text))
            __builtin_trap();
    }
    return 0;
}

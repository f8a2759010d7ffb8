#pragma once

#include <optional>
#include <string>

#include "ember/platform/ios/ApplicationProtocol.h"
#include "ember/platform/ios/EMApplicationMain.h"

// The command line of the game's program:
//   --headless              no window: the scripted demo on the virtual clock (also without a display)
//   --window                a window, or the program fails
//   --out=DIR               where the demo's screenshots go (./runner-out)
//   --data=DIR              the saved state (the user's data folder)
//   --lang=chn|spn|eng      the language, whatever the device prefers
// and the application's own (--size WxH, --scale S, --script FILE, --screenshots DIR, --frames N).
struct RunnerOptions {
    ember::EMLaunchOptions launch;
    std::string outFolder = "runner-out";
    std::optional<ember::Language> language;

    // False, with the reason, for an unknown option or a bad value.
    bool parse(int argc, const char* const* argv, std::string* error);

    // The language of a --lang value; none for another value.
    static std::optional<ember::Language> languageOfFolder(const std::string& folder);
};

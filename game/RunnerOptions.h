#pragma once

#include <optional>
#include <string>

#include "ember/platform/ios/ApplicationProtocol.h"
#include "ember/platform/ios/EMApplicationMain.h"

// The command line of the game's program: its own options (--out=, --lang=, --gallery, --help) and
// the application's (the screen, the size, the script, the frames, the saved state). helpText() lists
// them all, one line each.
struct RunnerOptions {
    ember::EMLaunchOptions launch;
    std::string outFolder = "runner-out";
    std::optional<ember::Language> language;
    bool gallery = false;
    bool help = false;

    // False, with the reason, for an unknown option or a bad value.
    bool parse(int argc, const char* const* argv, std::string* error);

    // Whether the run has a script of its own (a headless run then plays it alone).
    bool hasScript() const { return !launch.scriptPath.empty() || !launch.scriptLines.empty(); }

    // The language of a --lang value; none for another value.
    static std::optional<ember::Language> languageOfFolder(const std::string& folder);

    // What --help prints: a usage line, then each option and what it does, one line each.
    static std::string helpText();
};

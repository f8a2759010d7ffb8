/*
 * Turns the program's arguments into a RunnerOptions. parse takes the game's own options out of
 * the line, hands the others in their order to launch.parse, and then checks that the two sets
 * agree. A mistake comes back as a false return with its reason in the error string; printing is
 * left to the caller. The help text is built from a table that parse does not read, so a new
 * option has to be added in both places.
 */
#include "RunnerOptions.h"

#include <vector>

using namespace ember;

namespace {

// Each option and what it does; the README's table of the runner's options says the same.
const struct {
    const char* option;
    const char* what;
} kOptions[] = {
    {"--headless", "no window: the demo on a virtual screen and clock"},
    {"--window", "a window or a failure (without either option: a window if one can be made)"},
    {"--gallery", "a picture of every screen and state in --out=DIR, instead of the demo"},
    {"--out=DIR", "where the demo's and the gallery's pictures go (./runner-out)"},
    {"--data=DIR", "where the saved state lives (the user's data folder, ~/.local/share/ember/)"},
    {"--lang=chn|spn|eng", "the pictures' and texts' language, whatever the system's says"},
    {"--size WxH", "the screen in points (800x480)"},
    {"--scale S", "pixels per point, 1 to 4 (1)"},
    {"--script FILE", "a script of touches, events and screenshots; a headless run plays it alone"},
    {"--screenshots DIR", "where the script's screenshots go (the current folder)"},
    {"--frames N", "quit after N refreshes"},
    {"-h, --help", "this list"},
};

}  // namespace

std::optional<Language> RunnerOptions::languageOfFolder(const std::string& folder) {
    if (folder == "chn") return Language::CHINESE;
    if (folder == "spn") return Language::SPANISH;
    if (folder == "eng") return Language::ENGLISH;
    return std::nullopt;
}

std::string RunnerOptions::helpText() {
    std::string text = "usage: runner [option...]\n";
    for (const auto& o : kOptions) {
        std::string line = "  " + std::string(o.option);
        // Pads the option to a column of 24 characters, and would cut a longer one. The longest
        // now, --lang=chn|spn|eng, takes 20 with its indent.
        line.resize(24, ' ');
        text += line + o.what + "\n";
    }
    return text;
}

bool RunnerOptions::parse(int argc, const char* const* argv, std::string* error) {
    launch.title = "runner";
    // The program's own options; the rest are the application's. Help is printed whatever else the
    // line holds, so the first mistake is kept until the whole line has been read.
    std::vector<const char*> rest = {argc > 0 ? argv[0] : "runner"};
    std::string mistake;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--gallery") {
            gallery = true;
        } else if (arg.rfind("--out=", 0) == 0) {
            outFolder = arg.substr(6);
            if (outFolder.empty() && mistake.empty()) mistake = "--out=: the folder is missing";
        } else if (arg.rfind("--lang=", 0) == 0) {
            // The last --lang wins, and a bad value also clears a good one given before it.
            language = languageOfFolder(arg.substr(7));
            if (!language && mistake.empty()) mistake = arg + ": the language is chn, spn or eng";
        } else {
            rest.push_back(argv[i]);
        }
    }
    // When help is asked for, the application's options are not parsed at all, so launch holds
    // nothing from the line.
    if (help) return true;
    if (!mistake.empty()) {
        *error = mistake;
        return false;
    }
    if (!launch.parse(static_cast<int>(rest.size()), rest.data(), error)) return false;
    // launch.parse has to run before this: the screen and the script tested here are filled in by
    // it.
    if (gallery && launch.screen == EMLaunchOptions::Screen::WINDOWED) {
        *error = "--gallery: the gallery runs headless, not in a window";
        return false;
    }
    if (gallery && hasScript()) {
        *error = "--gallery: the gallery plays its own steps, not a script";
        return false;
    }
    if (gallery) launch.screen = EMLaunchOptions::Screen::HEADLESS;
    return true;
}

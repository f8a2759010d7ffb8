#include "RunnerOptions.h"

#include <vector>

using namespace ember;

std::optional<Language> RunnerOptions::languageOfFolder(const std::string& folder) {
    if (folder == "chn") return Language::CHINESE;
    if (folder == "spn") return Language::SPANISH;
    if (folder == "eng") return Language::ENGLISH;
    return std::nullopt;
}

bool RunnerOptions::parse(int argc, const char* const* argv, std::string* error) {
    launch.title = "runner";
    // The program's own options; the rest are the application's.
    std::vector<const char*> rest = {argc > 0 ? argv[0] : "runner"};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--out=", 0) == 0) {
            outFolder = arg.substr(6);
            if (outFolder.empty()) {
                *error = "--out=: the folder is missing";
                return false;
            }
        } else if (arg.rfind("--lang=", 0) == 0) {
            language = languageOfFolder(arg.substr(7));
            if (!language) {
                *error = arg + ": the language is chn, spn or eng";
                return false;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    return launch.parse(static_cast<int>(rest.size()), rest.data(), error);
}

#pragma once

#include <optional>

#include "ember/platform/ios/Application.h"

// The game's application: its launch (view, design resolution, frame rate, first-run state, picture
// folder, music and effects, the title scene, the string table) and its background and foreground.
class AppDelegate : public ember::Application {
public:
    // The picture folder of a language: "chn" for Chinese, "spn" for Spanish, "eng" for every other.
    static const char* pictureFolderOf(ember::Language language);

    AppDelegate() = default;

    // False, with a log line, when the title scene cannot be built: the game cannot start.
    bool applicationDidFinishLaunching() override;
    // Whether the last launch started the game.
    bool isLaunched() const { return _launched; }
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttributes() override;

    // The device's language, unless the command line chose one.
    ember::Language getCurrentLanguage() override;
    void setLanguageOverride(std::optional<ember::Language> language) { _language = language; }

private:
    void preloadSounds();

    std::optional<ember::Language> _language;
    bool _launched = false;
};

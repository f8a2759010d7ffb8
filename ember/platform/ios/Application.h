#pragma once

#include <string>

#include "ember/platform/ios/ApplicationProtocol.h"

namespace ember {

// The engine's application object: the one object the platform's application delegate talks to, the
// receiver of the director's animation interval and the source of the device's language and kind. A
// program derives from it (exactly one instance) and supplies the launch, background and foreground
// hooks.
class Application : public ApplicationProtocol {
public:
    // The shared application; null before one is made and after it goes.
    static Application* getInstance();

    // Records the object as the shared application; from then on the director's animation interval
    // reaches it.
    Application();
    // Clears the shared application first.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The launch hook, then (when it succeeds) the frame loop starts. 0 either way: the platform's run
    // loop keeps the program going.
    int run();

    // The display-link driver takes the interval (its timer is rebuilt at once).
    void setAnimationInterval(float seconds) override;
    // The first preferred language's code, at most two letters ("zh", "en"); a code of more letters
    // gives "en". The buffer is the same for every call and stays valid until the next one.
    const char* getCurrentLanguageCode() override;
    // ENGLISH for a language without a value of its own.
    Language getCurrentLanguage() override;
    TargetPlatform getTargetPlatform() override;
    // False when the platform refuses it.
    bool openURL(const std::string& url) override;
    // Called after the screen turned; does nothing.
    virtual void applicationScreenSizeChanged(int width, int height);

    // The language of a language code (ENGLISH for any other code).
    static Language languageOfCode(const std::string& code);
    // The language code of a locale identifier ("zh-Hans-CN" gives "zh"), at most two letters; "en" when
    // the identifier has no language or a longer one.
    static std::string languageCodeOf(const std::string& localeIdentifier);
};

}  // namespace ember

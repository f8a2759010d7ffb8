/*
 * Connects the running program to the frame driver and to the device's settings. Constructing the
 * object registers it in a file-wide pointer and installs a handler on the director, so interval
 * changes travel from the director through that pointer to the shared director caller. Language
 * queries run as a chain: preferred identifier, short code, then enum value, with English as the
 * fallback.
 */
#include "ember/platform/ios/Application.h"

#include <cstring>

#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/ScriptEngineManager.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/Application.h"
#include "ember/platform/host/Locale.h"
#include "ember/platform/host/UserDefaults.h"
#include "ember/platform/ios/EMDirectorCaller.h"

namespace ember {

namespace {

Application* sharedApplication = nullptr;
// Room for two letters and the terminator.
char languageCode[3] = {0, 0, 0};

// The first entry of the user's "AppleLanguages", or the system's preferred language.
std::string preferredLanguage() {
    const std::optional<host::PlistObject> languages =
        host::UserDefaults::standardUserDefaults().objectForKey("AppleLanguages");
    // The stored setting can be absent or of another type, so each level is checked before its
    // value is read; otherwise the host's answer is used.
    if (languages && languages->isArray() && !languages->arrayValue().empty() &&
        languages->arrayValue().front().isString())
        return languages->arrayValue().front().stringValue();
    return host::preferredLanguage();
}

}  // namespace

// As the base destructor this runs after the derived ones, when the director's handler has already
// been removed.
ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    AutoreleasePoolManager::destroyInstance();
}

Application* Application::getInstance() {
    return sharedApplication;
}

Application::Application() {
    sharedApplication = this;
    Director::setAnimationIntervalHandler([](float seconds) {
        if (sharedApplication) sharedApplication->setAnimationInterval(seconds);
    });
}

Application::~Application() {
    // If a later instance has registered itself, its registration and handler stay untouched.
    if (sharedApplication == this) {
        sharedApplication = nullptr;
        Director::setAnimationIntervalHandler(nullptr);
    }
}

int Application::run() {
    if (applicationDidFinishLaunching()) EMDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(float seconds) {
    EMDirectorCaller::sharedDirectorCaller()->setAnimationInterval(static_cast<double>(seconds));
}

std::string Application::languageCodeOf(const std::string& localeIdentifier) {
    const std::string code = host::languageCodeOfLocale(localeIdentifier);
    // A longer code is replaced, not cut: "fil" (Filipino) shortened to "fi" would mean Finnish.
    if (code.empty() || code.size() > 2) return "en";
    return code;
}

const char* Application::getCurrentLanguageCode() {
    const std::string code = languageCodeOf(preferredLanguage());
    // Clearing first keeps a one-letter code from being followed by a letter of the previous
    // answer.
    std::memset(languageCode, 0, sizeof languageCode);
    std::memcpy(languageCode, code.data(), code.size() < 2 ? code.size() : 2);
    languageCode[2] = '\0';
    return languageCode;
}

Language Application::languageOfCode(const std::string& code) {
    static const std::pair<const char*, Language> languages[] = {
        {"zh", Language::CHINESE},   {"en", Language::ENGLISH},    {"fr", Language::FRENCH},
        {"it", Language::ITALIAN},   {"de", Language::GERMAN},     {"es", Language::SPANISH},
        {"nl", Language::DUTCH},     {"ru", Language::RUSSIAN},    {"ko", Language::KOREAN},
        {"ja", Language::JAPANESE},  {"hu", Language::HUNGARIAN},  {"pt", Language::PORTUGUESE},
        {"ar", Language::ARABIC},    {"nb", Language::NORWEGIAN},  {"pl", Language::POLISH},
        {"tr", Language::TURKISH},   {"uk", Language::UKRAINIAN},  {"ro", Language::ROMANIAN},
        {"bg", Language::BULGARIAN},
    };
    // The match is exact and case-sensitive, so a full identifier such as "zh-Hans" falls through
    // to ENGLISH; reduce it with languageCodeOf first.
    for (const auto& [name, language] : languages) {
        if (code == name) return language;
    }
    return Language::ENGLISH;
}

Language Application::getCurrentLanguage() {
    // This rewrites the shared buffer too, so a pointer kept from getCurrentLanguageCode then
    // shows the newly read code.
    return languageOfCode(getCurrentLanguageCode());
}

TargetPlatform Application::getTargetPlatform() {
    return host::Application::shared().isPad() ? TargetPlatform::IPAD : TargetPlatform::IPHONE;
}

bool Application::openURL(const std::string& url) {
    return host::Application::shared().openURL(url);
}

void Application::applicationScreenSizeChanged(int /*width*/, int /*height*/) {}

}  // namespace ember

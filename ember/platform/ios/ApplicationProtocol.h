#pragma once

#include <string>

namespace ember {

// The languages a device may prefer.
enum class Language : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

// The kinds of device a program can run on.
enum class TargetPlatform : int {
    IPHONE = 4,
    IPAD = 5,
};

// What a program supplies to run on the engine: its launch, background and foreground hooks and the
// GL attributes of its view; and what the platform answers about the device.
class ApplicationProtocol {
public:
    // Destroys the script-engine manager, then the autorelease-pool manager: no engine object may be
    // released afterwards.
    virtual ~ApplicationProtocol();

    // Sets up the director, the design resolution, the frame interval and the first scene; false
    // starts no frame loop.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Re-arms the host's frame loop at the interval.
    virtual void setAnimationInterval(float seconds) = 0;
    // Hands the program's GL context attributes to the GL view before the view exists.
    virtual void initGLContextAttributes() {}
    virtual Language getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace ember

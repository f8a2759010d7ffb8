/*
 * Starts a program: reads the command line into launch options, makes a windowed or headless
 * screen, and runs the host application until it finishes. The command-line overload of
 * EMApplicationMain only parses and then calls the other one, which does the set-up, the run and
 * the clean-up. A private Delegate stands between the host application and the program's delegate,
 * forwarding life-cycle calls and ending the director on quit. The folder override, the bindings
 * and the main display are all set before the run begins.
 */
#include "ember/platform/ios/EMApplicationMain.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/core/Log.h"
#include "ember/loop/Director.h"
#include "ember/platform/host/Application.h"
#include "ember/platform/host/ApplicationDelegate.h"
#include "ember/platform/host/HeadlessDisplay.h"
#include "ember/platform/host/SDLDisplay.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/ios/Device.h"
#include "ember/platform/ios/EMApplicationDelegate.h"
#include "ember/platform/ios/EngineBindings.h"

namespace ember {

namespace {

// Accepts the text only when all of it is one finite number in the range: "12" passes, while
// "12px" fails because parsing stops at the p. errno is cleared first since strtod sets it on
// overflow but never resets it. NaN would slip through both range comparisons, hence isfinite. On
// failure *out is left untouched.
bool readNumber(const char* text, double low, double high, double* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno || !end || *end || !std::isfinite(value) || value < low || value > high) return false;
    *out = value;
    return true;
}

// The program's delegate, told of the application's life; quitting ends the director.
class Delegate : public host::ApplicationDelegate {
public:
    explicit Delegate(EMApplicationDelegate* program) : _program(program) {}

    // Without a program the launch counts as a success, so the host application can run with no
    // delegate at all.
    bool didFinishLaunching() override { return _program ? _program->applicationDidFinishLaunching() : true; }
    void willResignActive() override {
        if (_program) _program->applicationWillResignActive();
    }
    void didBecomeActive() override {
        if (_program) _program->applicationDidBecomeActive();
    }
    void didEnterBackground() override {
        if (_program) _program->applicationDidEnterBackground();
    }
    void willEnterForeground() override {
        if (_program) _program->applicationWillEnterForeground();
    }
    void willTerminate() override {
        // The program hears of the end first, while the director has not yet been told to end.
        if (_program) _program->applicationWillTerminate();
        // The next tick purges the director, which ends its view and the frame loop with it.
        Director::getInstance()->end();
    }

private:
    EMApplicationDelegate* _program;
};

// Only AUTOMATIC has a fallback: it tries a window when a display is available and goes headless
// if the window fails. WINDOWED gives null on failure, which makes EMApplicationMain return 1.
// HEADLESS never tries a window.
std::shared_ptr<host::Display> makeScreen(const EMLaunchOptions& options) {
    bool windowed = options.screen == EMLaunchOptions::Screen::WINDOWED;
    if (options.screen == EMLaunchOptions::Screen::AUTOMATIC) windowed = host::isDisplayAvailable();
    if (!windowed) return std::make_shared<host::HeadlessDisplay>(options.width, options.height, options.scale);
    std::shared_ptr<host::Display> screen =
        host::SDLDisplay::create(options.title, options.width, options.height, options.scale);
    if (screen) return screen;
    if (options.screen == EMLaunchOptions::Screen::AUTOMATIC) {
        log("EMApplicationMain: no window could be made; running headless");
        return std::make_shared<host::HeadlessDisplay>(options.width, options.height, options.scale);
    }
    log("EMApplicationMain: no window could be made");
    return nullptr;
}

}  // namespace

// Arguments are applied as they are read, so a repeated option takes its last value, and options
// before a bad one stay set even though the result is false. Index 0 is skipped because it is the
// program's name.
bool EMLaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0;
        if (option == "--headless") {
            screen = Screen::HEADLESS;
            continue;
        }
        if (option == "--window") {
            screen = Screen::WINDOWED;
            continue;
        }
        // This option carries its value in the same argument, so it has to be handled before the
        // check for a following value; 7 is the length of "--data=".
        if (option.rfind("--data=", 0) == 0) {
            dataFolder = option.substr(7);
            if (dataFolder.empty()) {
                *error = "--data=: the folder is missing";
                return false;
            }
            continue;
        }
        // The options from here on take the next argument as their value. The flags above come
        // first so that "--headless" can be the last argument.
        if (!value) {
            *error = option + ": unknown, or its value is missing";
            return false;
        }
        // Steps over the value, so the loop does not read it as an option of its own.
        ++i;
        if (option == "--size") {
            // The first x splits the size: "640x480" is read as "640" and "480". "640" has no x,
            // and in "640x480x2" the second part "480x2" is not a number, so both are refused.
            const char* x = std::strchr(value, 'x');
            double w = 0, h = 0;
            const std::string first = x ? std::string(value, x) : std::string();
            if (!x || !readNumber(first.c_str(), 1, 8192, &w) || !readNumber(x + 1, 1, 8192, &h)) {
                *error = std::string("--size ") + value + ": not WxH in points";
                return false;
            }
            width = static_cast<float>(w);
            height = static_cast<float>(h);
        } else if (option == "--scale") {
            if (!readNumber(value, 1, 4, &number)) {
                *error = std::string("--scale ") + value + ": not a scale from 1 to 4";
                return false;
            }
            scale = static_cast<float>(number);
        } else if (option == "--script") {
            scriptPath = value;
        } else if (option == "--screenshots") {
            screenshotFolder = value;
        } else if (option == "--frames") {
            // The number is read as a double, which holds whole numbers up to 1e12 exactly, so the
            // cast below loses nothing. The floor test refuses a fraction such as 2.5.
            if (!readNumber(value, 1, 1e12, &number) || number != std::floor(number)) {
                *error = std::string("--frames ") + value + ": not a number of refreshes";
                return false;
            }
            frames = static_cast<uint64_t>(number);
        } else {
            *error = option + ": unknown";
            return false;
        }
    }
    return true;
}

int EMApplicationMain(int argc, const char* const* argv, EMApplicationDelegate* delegate) {
    EMLaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        log("EMApplicationMain: %s", error.c_str());
        return 1;
    }
    return EMApplicationMain(options, delegate);
}

int EMApplicationMain(const EMLaunchOptions& options, EMApplicationDelegate* delegate) {
    // Comes first, so that any later step that uses the data folder already gets the override.
    if (!options.dataFolder.empty()) host::setDataFolderOverride(options.dataFolder);
    EngineBindings::install();
    // An application draws system-font text into textures as the platform's text drawing would.
    Device::installSystemFontRenderer();
    std::shared_ptr<host::Display> screen = makeScreen(options);
    if (!screen) return 1;
    host::Display::setMain(screen);

    host::Application::Options run;
    run.scriptPath = options.scriptPath;
    run.scriptLines = options.scriptLines;
    run.screenshotFolder = options.screenshotFolder;
    run.frames = options.frames;
    // An explicit frames value wins. With frames 0 and headlessFrames 600, a headless run ends
    // after 600 refreshes and a windowed one has no limit; the screen actually made decides, so an
    // AUTOMATIC fallback to headless is limited too.
    if (run.frames == 0 && screen->isHeadless()) run.frames = options.headlessFrames;
    // The adapter lives on this stack frame, which is enough because run returns only when the
    // application is over.
    Delegate adapter(delegate);
    const int status = host::Application::shared().run(&adapter, run);

    // The audio engine is shut down after the loop, whatever the status, and the main display is
    // cleared last; the local screen keeps the display alive until the return.
    audio::SESimpleAudioEngine::end();
    host::Display::setMain(nullptr);
    return status;
}

}  // namespace ember

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ember {

class EMApplicationDelegate;

// How a program runs: on which screen, and what happens to a run.
struct EMLaunchOptions {
    enum class Screen {
        AUTOMATIC,  // a window when one can be made, headless otherwise
        WINDOWED,   // a window, or the program fails
        HEADLESS,   // no window: a virtual screen on a virtual 60 Hz clock
    };

    Screen screen = Screen::AUTOMATIC;
    // The screen's size in points and its pixels per point.
    float width = 800.0f;
    float height = 480.0f;
    float scale = 1.0f;
    // The window's title.
    std::string title = "ember";
    // A script of touches, life-cycle events and screenshots, one a line ("frame 60 down id=1 x=600
    // y=240"), and more lines after it.
    std::string scriptPath;
    std::vector<std::string> scriptLines;
    // Where the script's screenshots are written.
    std::string screenshotFolder = ".";
    // The program is quit after this many refreshes; 0 for no limit.
    uint64_t frames = 0;
    // On a headless screen, the program is quit after this many refreshes unless `frames` is set; 0
    // for no limit.
    uint64_t headlessFrames = 0;
    // Where the saved state lives instead of the user's data folder; empty for the user's.
    std::string dataFolder;

    // Reads the options a program's command line may give:
    //   --headless | --window          the screen (automatic without either)
    //   --size WxH  --scale S          the screen in points, pixels per point (1 to 4)
    //   --script FILE                  the script
    //   --screenshots FOLDER           where screenshots go
    //   --frames N                     quit after N refreshes
    //   --data=DIR                     the saved state in DIR
    // False, with the reason, for any other argument or a bad value.
    bool parse(int argc, const char* const* argv, std::string* error);
};

// Runs a program as the device's application: picks the screen, launches the delegate (which builds
// its window and view and runs the ember::Application), then drives the frame loop until the program
// is quit (its window is closed, the script says "quit", the frames are over) or its director ends.
// Quitting ends the director and shuts the audio engine down. Returns 0, or 1 with a log line when
// the options are bad, the screen cannot be made, the script cannot be read, the launch fails or no
// OpenGL ES surface could be made.
int EMApplicationMain(const EMLaunchOptions& options, EMApplicationDelegate* delegate);
// The same with the options of the command line.
int EMApplicationMain(int argc, const char* const* argv, EMApplicationDelegate* delegate);

}  // namespace ember

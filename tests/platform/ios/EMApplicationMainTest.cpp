/*
 * Tests the parsing of launch options and whole runs of EMApplicationMain. In a run the delegate
 * builds the window and the view, hands the view to the director and calls the application's
 * run(), whose launch function starts a scene; frames then follow until a script line or a frame
 * limit quits. EMApplicationMain returns only after that, so the state left behind is checked
 * after the call. By then the director has ended, and asking for it makes a new one, which the
 * tests purge before they finish.
 */
#include "ember/platform/ios/EMApplicationMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/ios/EMApplicationDelegate.h"
#include "ember/platform/ios/EMEAGLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/renderer/SystemFontRenderer.h"
#include "ember/renderer/Texture2D.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/scene/Scene.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

TEST(EMLaunchOptionsTest, ReadsTheCommandLine) {
    EMLaunchOptions options;
    std::string error;
    const char* argv[] = {"game", "--headless", "--size", "568x320", "--scale", "2", "--script", "run.txt",
                          "--screenshots", "shots", "--frames", "90"};
    // The count includes the program name at index 0, as in main().
    ASSERT_TRUE(options.parse(12, argv, &error)) << error;
    EXPECT_EQ(options.screen, EMLaunchOptions::Screen::HEADLESS);
    EXPECT_EQ(options.width, 568);
    EXPECT_EQ(options.height, 320);
    EXPECT_EQ(options.scale, 2);
    EXPECT_EQ(options.scriptPath, "run.txt");
    EXPECT_EQ(options.screenshotFolder, "shots");
    EXPECT_EQ(options.frames, 90u);
    // A value may be its own argument, as above, or be joined to the option with an equals sign,
    // as here.
    const char* window[] = {"game", "--window", "--data=saves"};
    ASSERT_TRUE(options.parse(3, window, &error));
    EXPECT_EQ(options.screen, EMLaunchOptions::Screen::WINDOWED);
    EXPECT_EQ(options.dataFolder, "saves");
}

TEST(EMLaunchOptionsTest, RefusesWhatItDoesNotKnowAndBadValues) {
    // In 0x10 the x separates width and height, so this is a width of 0 and not a hexadecimal
    // number. The value nan needs care in a range check, because every ordering comparison with it
    // is false: a check that refuses only what is below the minimum or above the maximum lets it
    // pass.
    const std::vector<std::vector<const char*>> cases = {
        {"game", "--fullscreen"}, {"game", "--size"},          {"game", "--size", "800"},
        {"game", "--size", "0x10"}, {"game", "--scale", "9"},  {"game", "--scale", "nan"},
        {"game", "--frames", "-1"}, {"game", "--frames", "2.5"}, {"game", "extra"},
        {"game", "--data="},
    };
    for (const auto& argv : cases) {
        EMLaunchOptions options;
        std::string error;
        EXPECT_FALSE(options.parse(static_cast<int>(argv.size()), argv.data(), &error)) << argv.back();
        EXPECT_FALSE(error.empty());
    }
}

// A program as the game's start-up makes it: a window, a view, the application run.
class Program : public EMApplicationDelegate {
public:
    explicit Program(TestApplication* app) : _app(app) {}
    bool applicationDidFinishLaunching() override {
        window = std::make_unique<EMWindow>(EMWindow::getMainScreenBounds());
        EMEAGLView* view = EMEAGLView::viewWithFrame(EMWindow::getMainScreenBounds());
        // Without a view the launch is reported as failed, and EMApplicationMain then returns 1.
        if (!view) return false;
        view->setMultipleTouchEnabled(false);
        window->addSubview(view);
        window->makeKeyAndVisible();
        Director::getInstance()->setOpenGLView(GLViewImpl::createWithEAGLView(view));
        // This comes last because it calls the launch function, which starts a scene on the
        // director and so needs the view to be set. It starts the frame loop and returns, so the
        // launch is finished before the frames are run.
        _app->run();
        return true;
    }
    void applicationDidEnterBackground() override { _app->applicationDidEnterBackground(); }
    void applicationWillEnterForeground() override { _app->applicationWillEnterForeground(); }
    void applicationWillTerminate() override { terminated = true; }

    // Held by the program and not by the run, so a test can still look at the window's subviews
    // after EMApplicationMain has returned.
    std::unique_ptr<EMWindow> window;
    bool terminated = false;

private:
    // Not owned: the application must outlive the program, so the tests declare it first.
    TestApplication* _app;
};

TEST(EMApplicationMainTest, RunsTheProgramUntilItIsQuitAndEndsTheDirector) {
    TestApplication app;
    app.launch = [&] {
        Director::getInstance()->setAnimationInterval(1.0f / 60);
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    };
    Program program(&app);
    EMLaunchOptions options;
    options.screen = EMLaunchOptions::Screen::HEADLESS;
    // Frames go on being counted in the background; otherwise the line for frame 12 would never
    // come up and the run would not reach its quit.
    options.scriptLines = {"frame 10 background", "frame 12 foreground", "frame 20 quit"};
    EXPECT_EQ(EMApplicationMain(options, &program), 0);
    EXPECT_TRUE(program.terminated);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_TRUE(program.window->getSubviews().empty());  // the director ended and took its view
    EXPECT_EQ(host::DisplayLink::activeCount(), 0u);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 0u);  // a fresh director: the old one is gone
    // The check above created a new director, which would otherwise be left for the next test.
    Director::getInstance()->purgeDirector();
}

// A 40 x 30 headless run that quits after the given frames.
EMLaunchOptions smallHeadlessRun(uint64_t frames) {
    EMLaunchOptions options;
    options.screen = EMLaunchOptions::Screen::HEADLESS;
    options.width = 40;
    options.height = 30;
    options.headlessFrames = frames;
    return options;
}

// What a launch finds of its screen; the launch makes no view.
class ScreenProbe : public EMApplicationDelegate {
public:
    // The question is asked during the launch, when the screen has been chosen. If
    // EMApplicationMain gives up earlier, launched stays false, which tells that apart from a
    // launch on a window.
    bool applicationDidFinishLaunching() override {
        launched = true;
        headless = EMWindow::isMainScreenHeadless();
        return true;
    }
    bool launched = false;
    bool headless = false;
};

TEST(EMApplicationMainTest, AHeadlessRunTakesItsFramesDataFolderAndCapturesTheNextFrame) {
    TempDir dir;
    TestApplication app;
    app.launch = [&] {
        Director::getInstance()->setAnimationInterval(1.0f / 60);
        Director::getInstance()->runWithScene(Scene::create());
        EXPECT_TRUE(EMWindow::isMainScreenHeadless());
        // Requested before any frame has been drawn, so the picture is of the first one. The file
        // is read only after the run has ended.
        EMWindow::captureNextFrame(dir.file("first.png"));
        return true;
    };
    Program program(&app);
    EMLaunchOptions options = smallHeadlessRun(12);
    options.dataFolder = dir.file("data");
    EXPECT_EQ(EMApplicationMain(options, &program), 0);
    EXPECT_TRUE(program.terminated);  // quit by the headless frame limit
    // The option was given without a closing slash; the stored folder has one, so file names can
    // be appended directly.
    EXPECT_EQ(host::dataFolderOverride(), dir.file("data") + "/");
    // The override outlives the run, so it is taken back for the tests that follow.
    host::setDataFolderOverride("");
    PngImage shot;
    ASSERT_TRUE(readPng(dir.file("first.png"), &shot));
    EXPECT_EQ(shot.width, 40);
    EXPECT_EQ(shot.height, 30);
    Director::getInstance()->purgeDirector();
}

TEST(EMApplicationMainTest, AnApplicationDrawsSystemFontText) {
    // With no renderer set beforehand, the text can be drawn only if starting the application
    // installs one. Otherwise width keeps its start value of 0 and the test fails.
    setSystemFontRenderer(nullptr);
    TestApplication app;
    int width = 0;
    app.launch = [&] {
        Director::getInstance()->runWithScene(Scene::create());
        FontDefinition definition;
        definition.fontName = "Helvetica";
        definition.fontSize = 24;
        Texture2D texture;
        if (texture.initWithText("Hello", definition)) width = texture.getPixelWidth();
        return true;
    };
    Program program(&app);
    EMLaunchOptions options = smallHeadlessRun(2);
    EXPECT_EQ(EMApplicationMain(options, &program), 0);
    EXPECT_GT(width, 0);
    setSystemFontRenderer(nullptr);
    Director::getInstance()->purgeDirector();
}

TEST(EMApplicationMainTest, WithoutAWindowTheAutomaticScreenIsHeadless) {
    // A window system seems reachable, but no window of that size can be made.
    const bool driver = std::getenv("SDL_VIDEODRIVER") != nullptr;
    // A driver chosen from outside is respected: the variable is set only if it was absent, and
    // only then removed at the end.
    if (!driver) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EMLaunchOptions options;
    // At scale 4 this width comes to 20000 pixels.
    options.width = 5000;
    options.height = 10;
    options.scale = 4;
    // No script quits this run, so the frame count has to end it.
    options.frames = 3;
    LogCapture log;
    ScreenProbe automatic;
    EXPECT_EQ(EMApplicationMain(options, &automatic), 0);
    EXPECT_TRUE(automatic.launched);
    EXPECT_TRUE(automatic.headless);
    bool saidSo = false;
    for (const std::string& line : log.all()) saidSo = saidSo || line.find("running headless") != std::string::npos;
    EXPECT_TRUE(saidSo);
    // The automatic choice may fall back to a headless screen, but a window asked for by name may
    // not: the same size now gives status 1, and the delegate is not launched.
    options.screen = EMLaunchOptions::Screen::WINDOWED;
    ScreenProbe windowed;
    EXPECT_EQ(EMApplicationMain(options, &windowed), 1);
    EXPECT_FALSE(windowed.launched);
    if (!driver) unsetenv("SDL_VIDEODRIVER");
    Director::getInstance()->purgeDirector();
}

TEST(EMApplicationMainTest, AFailedLaunchOrBadOptionsGiveStatusOne) {
    TestApplication app;
    app.launch = [] { return true; };
    class Failing : public EMApplicationDelegate {
        // The override is private in this local class, yet it can be called through
        // EMApplicationDelegate, because access is checked in the class the call is made through.
        bool applicationDidFinishLaunching() override { return false; }
    } failing;
    EMLaunchOptions options;
    options.screen = EMLaunchOptions::Screen::HEADLESS;
    LogCapture log;
    EXPECT_EQ(EMApplicationMain(options, &failing), 1);
    const char* argv[] = {"game", "--bogus"};
    EXPECT_EQ(EMApplicationMain(2, argv, &failing), 1);
    // The failing delegate would give status 1 as well, so it is the option's name in the last log
    // line that shows the parsing refused it.
    EXPECT_NE(log.all().back().find("--bogus"), std::string::npos);
}

}  // namespace
}  // namespace ember::test

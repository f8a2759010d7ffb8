#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunnerOptions.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/PlistObject.h"
#include "ember/platform/host/PropertyList.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace ember {
namespace {

std::string runnerPath() {
    return std::string(EMBER_BINARY_DIR) + "/game/runner";
}

// The coins before and after of a demo's summary; false when the line is missing.
bool coinsOf(const std::string& output, long* before, long* after) {
    std::smatch match;
    if (!std::regex_search(output, match, std::regex("coins: (-?[0-9]+) before, (-?[0-9]+) after"))) return false;
    *before = std::stol(match[1]);
    *after = std::stol(match[2]);
    return true;
}

// How many of the picture's pixels differ from its first one by more than a little.
size_t pixelsUnlikeTheFirst(const test::PngImage& image) {
    size_t count = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (std::abs(image.rgba[i] - image.rgba[0]) + std::abs(image.rgba[i + 1] - image.rgba[1]) +
                std::abs(image.rgba[i + 2] - image.rgba[2]) > 30)
            ++count;
    return count;
}

// Pixels of two pictures of one size that differ by more than the tolerance in a channel.
size_t differingPixels(const test::PngImage& a, const test::PngImage& b, int tolerance) {
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++count;
                break;
            }
    return count;
}

const std::vector<std::string> kQuiet = {"ALSOFT_DRIVERS=null", "LANGUAGE=en_US"};

// One demo, checked by everything it leaves: the summary, the pictures, the saved state a second
// launch finds.
TEST(RunnerTest, TheHeadlessDemoPlaysTheFirstStageAndASecondLaunchKeepsTheSavedState) {
    test::TempDir dir;
    const std::string data = "--data=" + dir.file("data");
    const test::ToolResult demo = test::runTool(
        runnerPath(), {"--headless", data, "--out=" + dir.file("out"), "--size", "400x240"}, kQuiet);
    ASSERT_EQ(demo.status, 0) << demo.output;
    EXPECT_NE(demo.output.find("screens: title -> chooser -> play -> result\n"), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("task: stage 1: 1600 jewels ("), std::string::npos) << demo.output;
    EXPECT_TRUE(std::regex_search(demo.output, std::regex("result: (won|lost)\n"))) << demo.output;
    EXPECT_TRUE(std::regex_search(demo.output, std::regex("frames: [0-9]+\n"))) << demo.output;
    long before = 0, after = 0;
    ASSERT_TRUE(coinsOf(demo.output, &before, &after)) << demo.output;
    EXPECT_EQ(before, 30000);      // the first-run coins
    EXPECT_GE(after, 30000 + 80000);  // the daily gift, and what the run paid

    for (const char* name : {"01-title.png", "02-chooser.png", "03-chooser-stage1.png", "play-00300.png",
                             "04-result.png"}) {
        test::PngImage image;
        ASSERT_TRUE(test::readPng(dir.file(std::string("out/") + name), &image)) << name;
        EXPECT_EQ(image.width, 400) << name;
        EXPECT_EQ(image.height, 240) << name;
        EXPECT_GT(pixelsUnlikeTheFirst(image), image.rgba.size() / 4 / 10) << name << " is one colour";
    }

    // The second launch finds the state the first one left, and writes no first-run values.
    const test::ToolResult again = test::runTool(
        runnerPath(), {"--headless", data, "--out=" + dir.file("again"), "--size", "200x120", "--frames", "3"}, kQuiet);
    ASSERT_EQ(again.status, 0) << again.output;
    long before2 = 0, after2 = 0;
    ASSERT_TRUE(coinsOf(again.output, &before2, &after2)) << again.output;
    EXPECT_EQ(before2, after);
    EXPECT_NE(again.output.find("result: none"), std::string::npos) << again.output;
    // Cut short, the demo still says how far it got: the 3 refreshes' frames and the one the view's
    // first layout draws at the launch. It changed no coins.
    EXPECT_NE(again.output.find("frames: 4\n"), std::string::npos) << again.output;
    EXPECT_EQ(after2, before2);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The PNG files of a folder, sorted.
std::vector<std::string> picturesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A demo that fails says so in its status, cut short by --frames or not; only a demo cut short before
// anything failed ends well.
TEST(RunnerTest, AFailedDemoEndsWithStatusOneWhetherOrNotItWasCutShort) {
    test::TempDir dir;
    // The game's resources with its first stage's first chunk cut short.
    const std::string resources = std::string(EMBER_BINARY_DIR) + "/game/Resources";
    std::filesystem::create_directories(dir.file("res"));
    for (const auto& entry : std::filesystem::directory_iterator(resources)) {
        if (entry.path().filename() != "s_1.tmx")
            std::filesystem::create_symlink(entry.path(), dir.file("res/" + entry.path().filename().string()));
    }
    const std::string chunk = fileBytes(resources + "/s_1.tmx");
    ASSERT_GT(chunk.size(), 100u);
    dir.write("res/s_1.tmx", chunk.substr(0, chunk.size() / 2));

    std::vector<std::string> environment = kQuiet;
    environment.push_back("EMBER_RESOURCES=" + dir.file("res"));
    const struct {
        std::vector<std::string> frames;
        int status;
        bool failed;
    } cases[] = {
        {{}, 1, true},
        {{"--frames", "2000"}, 1, true},  // the play scene fails to open after about 460 frames
        {{"--frames", "100"}, 0, false},  // still on the stage chooser
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--headless", "--data=" + dir.file("data"), "--out=" + dir.file("out"),
                                              "--size", "200x120"};
        arguments.insert(arguments.end(), c.frames.begin(), c.frames.end());
        const test::ToolResult result = test::runTool(runnerPath(), arguments, environment);
        SCOPED_TRACE(c.frames.empty() ? "no --frames" : "--frames " + c.frames[1]);
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find("result: none"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("the play scene did not open") != std::string::npos, c.failed) << result.output;
        EXPECT_EQ(result.output.find("runner: the demo failed") != std::string::npos, c.failed) << result.output;
    }
}

// Named pipes left in the data folder where the saved state and the old release's file are read: the
// game starts without waiting for a writer, sets each aside with one line and saves its state anew.
TEST(RunnerTest, NamedPipesInTheDataFolderAreSetAsideAndTheGameStarts) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("data/Preferences"));
    std::filesystem::create_directories(dir.file("data/Caches"));
    const test::NamedPipe store(dir.file("data/Preferences/ember.plist"));
    const test::NamedPipe legacy(dir.file("data/Caches/UserDefault.xml"));
    ASSERT_TRUE(store.made());
    ASSERT_TRUE(legacy.made());
    test::ToolResult result;
    // Each pipe frees the run should it wait on it; the time allowed is that of a loaded machine.
    EXPECT_TRUE(store.finishesWithin(
        [&] {
            EXPECT_TRUE(legacy.finishesWithin(
                [&] {
                    result = test::runTool(runnerPath(),
                                           {"--headless", "--data=" + dir.file("data"), "--out=" + dir.file("out"),
                                            "--size", "200x120", "--frames", "100"},
                                           kQuiet);
                },
                120));
        },
        120));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("User defaults " + store.path() + ": not a regular file; moved aside to " +
                                 store.path() + ".corrupt, starting empty\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("can not read xml file " + legacy.path() + "; set aside as " + legacy.path() +
                                 ".corrupt, the user defaults answer\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("screens: title -> chooser\n"), std::string::npos) << result.output;
    const auto saved = host::propertyListFromFile(store.path());
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->isDictionary());
    EXPECT_EQ(std::filesystem::status(store.path() + ".corrupt").type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::status(legacy.path() + ".corrupt").type(), std::filesystem::file_type::fifo);
}

// The headless run is on the virtual clock: whether a sound device opens or not, the same frames come
// out, byte for byte.
TEST(RunnerTest, TheDemoGivesTheSamePicturesWhateverTheSoundDevice) {
    test::TempDir dir;
    std::vector<std::string> summaries;
    for (const char* driver : {"null", "none-such"}) {
        const std::string name = std::string("out-") + driver;
        const test::ToolResult demo = test::runTool(
            runnerPath(),
            {"--headless", "--data=" + dir.file(std::string("data-") + driver), "--out=" + dir.file(name), "--size",
             "200x120"},
            {std::string("ALSOFT_DRIVERS=") + driver, "LANGUAGE=en_US"});
        ASSERT_EQ(demo.status, 0) << demo.output;
        const size_t from = demo.output.find("screens: "), to = demo.output.find("screenshots: ");
        ASSERT_NE(to, std::string::npos) << demo.output;
        summaries.push_back(demo.output.substr(from, to - from));
    }
    EXPECT_EQ(summaries[0], summaries[1]);
    const std::vector<std::string> pictures = picturesIn(dir.file("out-null"));
    ASSERT_GE(pictures.size(), 5u);
    EXPECT_EQ(picturesIn(dir.file("out-none-such")), pictures);
    for (const std::string& picture : pictures)
        EXPECT_EQ(fileBytes(dir.file("out-null/" + picture)), fileBytes(dir.file("out-none-such/" + picture)))
            << picture;
}

TEST(RunnerTest, HelpListsTheOptionsAndEndsWell) {
    for (const char* flag : {"--help", "-h"}) {
        const test::ToolResult help = test::runTool(runnerPath(), {flag}, kQuiet);
        EXPECT_EQ(help.status, 0) << flag;
        EXPECT_EQ(help.output, RunnerOptions::helpText()) << flag;
    }
}

// Given a script, a headless run plays it alone: here the script leaves the stage chooser for the
// shop, which the demo beside it would have taken for a failure.
TEST(RunnerTest, AHeadlessRunGivenAScriptPlaysItAlone) {
    test::TempDir dir;
    // View points, y down: the title's start button, the daily gift's take button (or, on a day without
    // the gift, a stage's pin), the chooser's shop button.
    const std::string script = dir.write("shop.txt",
                                         "frame 60 screenshot title.png\n"
                                         "frame 70 down id=1 x=120 y=340\nframe 71 up id=1 x=120 y=340\n"
                                         "frame 130 down id=1 x=400 y=330\nframe 131 up id=1 x=400 y=330\n"
                                         "frame 170 down id=1 x=510 y=420\nframe 171 up id=1 x=510 y=420\n"
                                         "frame 220 screenshot shop.png\nframe 230 quit\n");
    const test::ToolResult run = test::runTool(
        runnerPath(),
        {"--headless", "--data=" + dir.file("data"), "--out=" + dir.file("out"), "--script", script, "--screenshots",
         dir.path()},
        kQuiet);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("screens:"), std::string::npos) << "the demo ran beside the script:\n" << run.output;
    EXPECT_TRUE(picturesIn(dir.file("out")).empty());
    test::PngImage title, shop;
    ASSERT_TRUE(test::readPng(dir.file("title.png"), &title));
    ASSERT_TRUE(test::readPng(dir.file("shop.png"), &shop));
    // A point of the shop's warm wall, where the title shows its sky.
    const auto at = [](const test::PngImage& image, int x, int y) {
        return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    };
    const uint8_t* sky = at(title, 400, 20);
    const uint8_t* wall = at(shop, 400, 20);
    EXPECT_GT(sky[2], sky[0]) << "the title's sky is blue";
    EXPECT_GT(wall[0], 200);
    EXPECT_LT(wall[2], wall[0]) << "the shop's wall is warm";
}

// The gallery goes through every screen and state in one run, and writes a picture of each.
TEST(RunnerTest, TheGalleryPicturesEveryScreenAndState) {
    test::TempDir dir;
    const test::ToolResult gallery =
        test::runTool(runnerPath(),
                      {"--gallery", "--lang=spn", "--data=" + dir.file("data"), "--out=" + dir.file("out"), "--size",
                       "200x120"},
                      kQuiet);
    ASSERT_EQ(gallery.status, 0) << gallery.output;
    const std::vector<std::string> pictures = picturesIn(dir.file("out"));
    EXPECT_NE(gallery.output.find("gallery: " + std::to_string(pictures.size()) + " pictures in"), std::string::npos)
        << gallery.output;
    for (const char* name : {"01-title.png", "05-chooser-gift.png", "11-shop.png", "17-shop-box-prize.png",
                             "19-coin-panel.png", "21-play-lesson1.png", "25-play-lesson5.png", "26-result-won.png",
                             "28-play-revive-panel.png", "29-play-money-toast.png", "30-play-revive-offer.png",
                             "31-result-lost.png"})
        EXPECT_TRUE(std::find(pictures.begin(), pictures.end(), name) != pictures.end()) << name;
    EXPECT_EQ(pictures.size(), 31u);
    for (const std::string& picture : pictures) {
        test::PngImage image;
        ASSERT_TRUE(test::readPng(dir.file("out/" + picture), &image)) << picture;
        EXPECT_EQ(image.width, 200) << picture;
        EXPECT_GT(pixelsUnlikeTheFirst(image), image.rgba.size() / 4 / 10) << picture << " is one colour";
    }
}

// Where a demo's data folder starts: empty, or with the legacy file of an earlier release, whose keys
// move into the store as the game first reads or sets them.
struct SavedStart {
    const char* name;
    std::string legacy;  // the text of "Caches/UserDefault.xml"; empty for none
    long coins;          // the coins, bolus and defense the groups add to
    long items;
    long oldDay;         // the "preDay" the daily gift replaces; -1 for none
};

// A day of the year that is not today, as the game counts days.
long anOldDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_yday == 1 ? 2 : 1;
}

// The demo's saved state as its next launch finds it: the store's value of a key, or the legacy
// file's text when the store does not hold the key.
class SavedState {
public:
    explicit SavedState(const test::TempDir& dir) {
        const std::string path = dir.file("data/Preferences/ember.plist");
        if (host::FileManager::defaultManager().fileExistsAtPath(path)) _store = host::propertyListFromFile(path);
        const std::string legacy = fileBytes(dir.file("data/Caches/UserDefault.xml"));
        const std::regex element("<([A-Za-z0-9_]+)>([^<]*)</\\1>");
        for (std::sregex_iterator it(legacy.begin(), legacy.end(), element), end; it != end; ++it)
            _legacy[(*it)[1]] = (*it)[2];
    }

    bool empty() const { return !_store && _legacy.empty(); }
    bool has(const char* key) const { return (_store && _store->find(key)) || _legacy.count(key); }
    bool flag(const char* key) const {
        if (const host::PlistObject* value = stored(key)) return value->boolValue();
        const auto text = _legacy.find(key);
        return text != _legacy.end() && text->second == "true";
    }
    std::optional<long> integer(const char* key) const {
        if (const host::PlistObject* value = stored(key)) return static_cast<long>(value->integerValue());
        const auto text = _legacy.find(key);
        if (text == _legacy.end()) return std::nullopt;
        return std::stol(text->second);
    }

private:
    const host::PlistObject* stored(const char* key) const { return _store ? _store->find(key) : nullptr; }

    std::optional<host::PlistObject> _store;
    std::map<std::string, std::string> _legacy;
};

// Checks that the demo's saved state holds the first-run grant, the daily gift and the first win's
// reward with its task marked done each whole or not at all; the coins a launch from it starts with.
long coinsOfWholeGroups(const SavedStart& start, const SavedState& state) {
    if (state.empty()) return 30000;  // nothing saved yet: the next launch grants the first-run values
    auto integer = [&](const char* key) {
        const std::optional<long> value = state.integer(key);
        EXPECT_TRUE(value) << key;
        return value.value_or(-1);
    };
    EXPECT_TRUE(state.has("firstPlay") && !state.flag("firstPlay"));
    EXPECT_TRUE(state.has("isPetHava"));
    const long coins = integer("moneyCount");
    const std::optional<long> preDay = state.integer("preDay");
    const bool gift = preDay && *preDay != start.oldDay;
    const bool taskDone = state.has("isTask0Done");
    EXPECT_EQ(coins >= start.coins + 80000, gift) << coins;
    EXPECT_EQ(integer("bolus"), gift ? start.items + 5 : start.items);
    EXPECT_EQ(integer("defense"), gift ? start.items + 5 : start.items);
    EXPECT_EQ(coins > start.coins + 80000, taskDone) << coins;
    return coins;
}

// The demo killed (SIGKILL) as each write of its saved state begins, in turn: the first launch, the
// daily gift, the stage's start and the won run's reward. Every launch after a kill starts from whole
// groups of keys: never "firstPlay" without the first-run coins, never the gift's coins without
// "preDay" and its items, never the reward without the task marked done. The same holds while the
// keys still move out of a legacy file.
TEST(RunnerTest, AKillAtAnyWriteOfTheSavedStateLeavesWholeGroupsForTheNextLaunch) {
    const long oldDay = anOldDay();
    const SavedStart starts[] = {
        {"a first launch", "", 30000, 1, -1},
        {"a legacy file",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot><firstPlay>false</firstPlay>"
         "<moneyCount>5000</moneyCount><bolus>2</bolus><defense>2</defense><preDay>" +
             std::to_string(oldDay) +
             "</preDay><isPetHava>false</isPetHava><isGuide>false</isGuide></userDefaultRoot>\n",
         5000, 2, oldDay},
    };
    for (const SavedStart& start : starts) {
        int writes = -1;
        for (int n = 1; n <= 30 && writes < 0; ++n) {
            SCOPED_TRACE(std::string(start.name) + ", killed at write " + std::to_string(n));
            test::TempDir dir;
            if (!start.legacy.empty()) dir.write("data/Caches/UserDefault.xml", start.legacy);
            const std::string data = "--data=" + dir.file("data");
            std::vector<std::string> environment = kQuiet;
            environment.push_back("EMBER_DEFAULTS_KILL_AT_WRITE=" + std::to_string(n));
            const test::ToolResult run =
                test::runTool(runnerPath(), {"--headless", data, "--out=" + dir.file("out"), "--size", "200x120"},
                              environment);
            if (run.status == 0) {
                // The run had fewer writes: it ended as usual, with the whole reward saved.
                writes = n - 1;
                EXPECT_NE(run.output.find("result: won\n"), std::string::npos) << run.output;
                EXPECT_GT(coinsOfWholeGroups(start, SavedState(dir)), start.coins + 80000);
                break;
            }
            ASSERT_TRUE(run.status == -1 || run.status == 128 + SIGKILL) << run.output;  // killed, by itself or its shell
            const long coins = coinsOfWholeGroups(start, SavedState(dir));

            const test::ToolResult again = test::runTool(
                runnerPath(), {"--headless", data, "--out=" + dir.file("again"), "--size", "200x120", "--frames", "3"},
                kQuiet);
            ASSERT_EQ(again.status, 0) << again.output;
            long before = 0, after = 0;
            ASSERT_TRUE(coinsOf(again.output, &before, &after)) << again.output;
            EXPECT_EQ(before, coins);
            coinsOfWholeGroups(start, SavedState(dir));
        }
        // The launch, the gift, the stage's start and the reward at least, each in a write of its own.
        EXPECT_GE(writes, 4) << start.name;
    }
}

TEST(RunnerTest, AProgramThatCannotStartSaysWhyInOneLine) {
    test::TempDir dir;
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        const char* message;
    } cases[] = {
        {{"--lang=fr"}, {}, 2, "runner: --lang=fr: the language is chn, spn or eng"},
        {{"--fly"}, {}, 2, "runner: --fly: unknown"},
        {{"--out="}, {}, 2, "runner: --out=: the folder is missing"},
        {{"--data="}, {}, 2, "runner: --data=: the folder is missing"},
        {{"--gallery", "--window"}, {}, 2, "runner: --gallery: the gallery runs headless, not in a window"},
        {{"--headless", "--out=/proc/version/x"}, {}, 1, "runner: cannot make the folder /proc/version"},
        {{"--headless"}, {"LIBGL_DRIVERS_PATH=/nonexistent"}, 1, "runner: no GL view could be made"},
        {{"--headless"}, {"EMBER_RESOURCES=/nonexistent"}, 1, "runner: the title scene could not be built"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--data=" + dir.file("data"));
        std::vector<std::string> environment = kQuiet;
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const test::ToolResult result = test::runTool(runnerPath(), arguments, environment);
        EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

// The window under Xvfb shows what the headless run shows on the title screen.
TEST(RunnerTest, TheWindowShowsTheTitleScreen) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian's xvfb): the window is not tested";
    test::TempDir dir;
    const std::string script = dir.write("title.txt", "frame 60 screenshot title.png\n");
    const test::ToolResult window = test::runTool(
        "/usr/bin/xvfb-run",
        {"-a", runnerPath(), "--window", "--data=" + dir.file("data"), "--size", "400x240", "--frames", "70",
         "--script", script, "--screenshots", dir.path()},
        {"ALSOFT_DRIVERS=null", "LANGUAGE=en_US", "SDL_VIDEODRIVER=x11"});
    if (window.status != 0 && window.output.find("xvfb-run: error") != std::string::npos)
        GTEST_SKIP() << "Xvfb cannot start here: " << window.output;
    ASSERT_EQ(window.status, 0) << window.output;
    const test::ToolResult headless =
        test::runTool(runnerPath(),
                      {"--headless", "--data=" + dir.file("data2"), "--size", "400x240", "--frames", "70",
                       "--out=" + dir.file("out")},
                      kQuiet);
    ASSERT_EQ(headless.status, 0) << headless.output;
    test::PngImage shown, drawn;
    ASSERT_TRUE(test::readPng(dir.file("title.png"), &shown));
    ASSERT_TRUE(test::readPng(dir.file("out/01-title.png"), &drawn));
    ASSERT_EQ(shown.width, drawn.width);
    ASSERT_EQ(shown.height, drawn.height);
    EXPECT_GT(pixelsUnlikeTheFirst(shown), shown.rgba.size() / 4 / 10);
    // The animated figure runs on the real clock in the window: it may stand in another frame.
    EXPECT_LT(differingPixels(shown, drawn, 24), shown.rgba.size() / 4 / 10);
}

}  // namespace
}  // namespace ember

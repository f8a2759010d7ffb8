/*
 * Tests the director's console by giving it command lines with one end of a socket pair and
 * reading its answers from the other. run() calls the console directly and returns what was sent
 * at once. Commands that touch the director, the view or the caches only queue their work, which
 * is done when mainThreadRuns() or mainLoop() updates the scheduler. Many tests therefore look
 * twice: nothing has changed after run(), and the effect or reply is there after the main thread's
 * turn. Uploads also put their data on the socket beforehand, because that command reads it from
 * there.
 */
#include "ember/loop/Console.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ember/core/Configuration.h"
#include "ember/core/EventListenerTouchAllAtOnce.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/Scheduler.h"
#include "ember/core/Touch.h"
#include "ember/loop/DisplayLinkDirector.h"
#include "ember/scene/EventDispatcher.h"
#include "ember/scene/Node.h"
#include "tests/support/DirectorTestSupport.h"
#include "tests/support/TempDir.h"

namespace ember::test {
namespace {

using namespace std::string_literals;

// One touch as a listener heard it, in order of arrival. An event that carries several touches
// gives one record for each.
struct TouchRecord {
    std::string phase;
    Vec2 location;
};

// The director's console, driven over one end of a socket pair; the test reads the other end.
class ConsoleTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        // The width of 800 and the STRETCH policy are what CommandsAnswerWithTheirTexts expects to
        // find unchanged after the refused resolution lines.
        view = attachView(800, 480, 800, 480, GLView::ResolutionPolicy::STRETCH);
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    }

    void TearDown() override {
        // The exit test sets this end to -1 because the console has already closed it. Closing the
        // number again could hit a descriptor that has since been given to something else.
        if (sockets[0] >= 0) ::close(sockets[0]);
        ::close(sockets[1]);
        DirectorFixture::TearDown();
    }

    // A command line as a transport would hand it over: the name, then the text after one space.
    std::string run(const std::string& line) {
        const size_t space = line.find(' ');
        // Without a space, find gives npos and substr takes the whole line. Only the first space
        // separates: "touch tap 10  20" becomes "touch" and "tap 10  20", with the double space
        // kept for the console to judge.
        const std::string name = line.substr(0, space);
        const std::string args = space == std::string::npos ? std::string() : line.substr(space + 1);
        EXPECT_TRUE(console->runCommand(sockets[0], name, args)) << name;
        return reply();
    }

    // Everything the console has sent so far.
    std::string reply() {
        std::string text;
        char buffer[4096];
        while (true) {
            // With MSG_DONTWAIT an empty socket gives -1 and does not block, which ends the loop,
            // as does 0 from a closed peer. A reply that is sent later is not waited for, so the
            // main thread's turn has to come first.
            const ssize_t n = ::recv(sockets[1], buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // What a client sends after the command name (the upload reads it from the socket itself).
    void clientSends(const std::string& bytes, bool thenClose = false) {
        ASSERT_EQ(::send(sockets[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        // Closes only the sending direction, so the console sees the end of the data while its
        // answer can still be read. Nothing more can be sent from this end, so a test does this
        // last.
        if (thenClose) ::shutdown(sockets[1], SHUT_WR);
    }

    // The main thread's turn: the scheduler runs the queued functions.
    void mainThreadRuns() { director->getScheduler()->update(0.0f); }

    void listenToTouches() {
        auto* listener = EventListenerTouchAllAtOnce::create();
        // Makes one callback per phase. The phase pointer is copied into the inner function and
        // points to a string literal, so it stays valid after this function returns.
        const auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& touches, Event*) {
                for (Touch* t : touches) touches_.push_back({phase, t->getLocationInView()});
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    FakeGLView* view = nullptr;
    Console* console = nullptr;
    int sockets[2] = {-1, -1};
    std::vector<TouchRecord> touches_;
};

TEST_F(ConsoleTest, HelpListsTheFifteenCommandsInNameOrder) {
    const std::string text = run("help");
    // The header goes with its terminating zero byte.
    ASSERT_GE(text.size(), 22u);
    // The text has 21 characters, and the zero byte makes 22. The s suffix is needed, as a plain
    // literal would be cut at the zero when it became a string.
    EXPECT_EQ(text.substr(0, 22), "\nAvailable commands:\n\0"s);

    std::vector<std::string> names;
    std::istringstream lines(text.substr(22));
    for (std::string line; std::getline(lines, line);) {
        ASSERT_EQ(line[0], '\t');
        // A line is a tab, the name, padding tabs and the text. In "\tfps\t\t\tTurn" the next tab
        // is at 4, so three characters from position 1 give "fps".
        names.push_back(line.substr(1, line.find('\t', 1) - 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"allocator", "config", "debugmsg", "director", "exit", "fileutils",
                                               "fps", "help", "projection", "resolution", "scenegraph", "texture",
                                               "touch", "upload", "version"}));
    // Three full lines pin the padding as well: the short name fps is followed by three tabs, the
    // longer ones by two.
    EXPECT_NE(text.find("\tallocator\t\tDisplay allocator diagnostics for all allocators\n"), std::string::npos);
    EXPECT_NE(text.find("\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"), std::string::npos);
    EXPECT_NE(text.find("\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"),
              std::string::npos);
}

TEST_F(ConsoleTest, CommandsAnswerWithTheirTexts) {
    // The touch lines cover a value that is no number, one missing, one too many, a double space,
    // one beyond the range of a double (1e400) and nan. Unknown directives such as "touch press"
    // or "director sleep" get no answer at all. Some replies end without a newline, and the
    // expected texts keep that difference.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"allocator",
         "allocator diagnostics not available. EM_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in emConfig"},
        {"version", "ember-3.9\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg maybe", "Debug message is: off\n"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"fileutils purge", "Unsupported argument: 'purge'. Supported arguments: 'flush' or nothing"},
        {"texture x", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
        {"touch tap 10 x", "touch: invalid arguments.\n"},
        {"touch tap 10", "touch: invalid arguments.\n"},
        {"touch tap 10 20 30", "touch: invalid arguments.\n"},
        {"touch tap 10  20", "touch: invalid arguments.\n"},
        {"touch tap 1e400 2", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 3", "touch: invalid arguments.\n"},
        {"touch swipe 0 0 3 nan", "touch: invalid arguments.\n"},
        {"touch press 1 2", ""},
        {"touch", ""},
        {"director sleep", ""},
        {"resolution 0 480 2", "resolution: invalid arguments.\n"},
        {"resolution 800 -1 0", "resolution: invalid arguments.\n"},
        {"resolution 800 480 5", "resolution: invalid arguments.\n"},
        {"resolution 800 480", "resolution: invalid arguments.\n"},
        {"resolution wide", "resolution: invalid arguments.\n"},
        {"resolution 800 480 2 9", "resolution: invalid arguments.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.first), c.second) << c.first;

    // Nothing of the refused lines reached the main thread.
    mainThreadRuns();
    EXPECT_EQ(reply(), "");
    EXPECT_EQ(view->getDesignResolutionSize().width, 800.0f);
    EXPECT_EQ(view->getResolutionPolicy(), GLView::ResolutionPolicy::STRETCH);
}

TEST_F(ConsoleTest, StatusRepliesAreMadeOnTheMainThread) {
    // The empty answers show that both requests were only queued. They are carried out in the
    // order sent, so one turn gives the two lines in that order.
    EXPECT_EQ(run("fps"), "");
    EXPECT_EQ(run("projection"), "");
    mainThreadRuns();
    EXPECT_EQ(reply(), "FPS is: off\nCurrent projection: 3d\n");
}

TEST_F(ConsoleTest, HelpDirectivesOfDirectorAndTouch) {
    const std::string director = run("director help");
    EXPECT_EQ(director.size(), 329u);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix.
    // Together with the size above it guards the text without spelling it all out.
    EXPECT_EQ(director.rfind("available director directives:\n\tpause, ", 0), 0u);
    EXPECT_EQ(run("director -h"), director);

    const std::string touch = run("touch -h");
    EXPECT_EQ(touch.size(), 132u);
    EXPECT_EQ(touch, "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n"
                     "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n");
    EXPECT_EQ(run("touch help"), touch);
}

TEST_F(ConsoleTest, ForwardsLogLinesOnlyWhileSwitchedOn) {
    ember::log("before");
    // A line logged while forwarding is off is dropped and not saved up for later.
    EXPECT_TRUE(console->takeForwardedLines().empty());

    EXPECT_EQ(run("debugmsg on"), "");
    EXPECT_EQ(run("debugmsg"), "Debug message is: on\n");
    ember::log("one %d", 1);
    ember::log("two");
    // Taking the lines also empties the list; otherwise these two would turn up again in the last
    // check.
    EXPECT_EQ(console->takeForwardedLines(), (std::vector<std::string>{"one 1", "two"}));

    run("debugmsg off");
    ember::log("after");
    EXPECT_TRUE(console->takeForwardedLines().empty());
}

TEST_F(ConsoleTest, DirectorDirectivesWaitForTheMainThread) {
    // isAnimationStopped belongs to the derived class. The cast relies on the fixture's director
    // being a DisplayLinkDirector.
    auto* displayLink = static_cast<DisplayLinkDirector*>(director);
    run("director pause");
    EXPECT_FALSE(director->isPaused());
    mainThreadRuns();
    EXPECT_TRUE(director->isPaused());

    run("director resume");
    mainThreadRuns();
    EXPECT_FALSE(director->isPaused());

    run("director stop");
    mainThreadRuns();
    EXPECT_TRUE(displayLink->isAnimationStopped());
    run("director start");
    mainThreadRuns();
    EXPECT_FALSE(displayLink->isAnimationStopped());

    run("director end");
    EXPECT_FALSE(director->isPurgeDirectorInNextLoop());
    mainThreadRuns();
    // The directive only sets a flag for the next main loop. mainThreadRuns() updates nothing but
    // the scheduler, so the director is still whole when TearDown comes.
    EXPECT_TRUE(director->isPurgeDirectorInNextLoop());
}

TEST_F(ConsoleTest, DirectivesTakeEffectAtTheNextTickWhilePausedOrStopped) {
    auto* displayLink = static_cast<DisplayLinkDirector*>(director);
    int updates = 0;
    // Only its address matters: the scheduler uses it to tell this entry from others.
    int target = 0;
    director->getScheduler()->schedulePerFrame([&](float) { ++updates; }, &target, 0, false);
    director->startAnimation();
    director->mainLoop();
    ASSERT_EQ(updates, 1);

    run("director pause");
    director->mainLoop();
    ASSERT_TRUE(director->isPaused());
    // Taken after the tick that paused, so the test does not depend on whether that tick still ran
    // the callback.
    const int updatesWhilePaused = updates;
    director->mainLoop();
    EXPECT_EQ(updates, updatesWhilePaused) << "paused ticks do not update";

    // Any command sent meanwhile is carried out too.
    run("projection 2d");
    director->mainLoop();
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    run("director resume");
    director->mainLoop();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(updates, updatesWhilePaused + 1) << "the tick that resumes updates";

    run("director stop");
    // Read before the stopping tick, so that the comparison covers this tick and the stopped one
    // after it.
    const unsigned int frames = director->getTotalFrames();
    director->mainLoop();
    EXPECT_TRUE(displayLink->isAnimationStopped());
    EXPECT_EQ(director->getTotalFrames(), frames) << "the tick that stops draws nothing";
    run("projection 3d");
    director->mainLoop();
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);
    EXPECT_EQ(director->getTotalFrames(), frames);
    run("director start");
    director->mainLoop();
    EXPECT_FALSE(displayLink->isAnimationStopped());
    EXPECT_EQ(director->getTotalFrames(), frames + 1) << "the tick that starts draws";
    // The callback refers to updates and the entry is keyed by target, both locals of this test.
    // The entry has to go before they do, or a later tick would use dead variables.
    director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(ConsoleTest, ProjectionFpsAndResolutionChangeOnTheMainThread) {
    run("projection 2d");
    EXPECT_EQ(director->getProjection(), Director::Projection::THREE_D);
    mainThreadRuns();
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    run("projection");
    mainThreadRuns();
    EXPECT_EQ(reply(), "Current projection: 2d\n");

    run("fps on");
    mainThreadRuns();
    EXPECT_TRUE(director->isDisplayStats());
    run("fps");
    mainThreadRuns();
    EXPECT_EQ(reply(), "FPS is: on\n");

    // The last number is the policy. The checks below show that 2 selects FIT, and the report
    // further down prints the same 2.
    run("resolution 400 240 2");
    mainThreadRuns();
    EXPECT_EQ(view->getDesignResolutionSize().width, 400.0f);
    EXPECT_EQ(view->getDesignResolutionSize().height, 240.0f);
    EXPECT_EQ(view->getResolutionPolicy(), GLView::ResolutionPolicy::FIT);

    EXPECT_EQ(run("resolution"), "");
    mainThreadRuns();
    EXPECT_EQ(reply(),
              "Window Size:\n\t400 x 240 (points)\n\t400 x 240 (pixels)\n\t400 x 240 (design resolution)\n"
              "Resolution Policy: 2\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 400 x 240\n");
}

TEST_F(ConsoleTest, ConfigAndTextureReportsEndWithThePrompt) {
    EXPECT_EQ(run("config"), "");
    mainThreadRuns();
    EXPECT_EQ(reply(), Configuration::getInstance()->getInfo() + "> ");

    EXPECT_EQ(run("texture"), "");
    mainThreadRuns();
    EXPECT_EQ(reply(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n> ");

    run("texture flush");
    mainThreadRuns();
    EXPECT_EQ(reply(), "");
}

TEST_F(ConsoleTest, FileUtilsReportAndFlush) {
    TempDir dir;
    dir.write("a.txt", "a");
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({dir.path() + "/"});
    files->setWritablePath(dir.path() + "/");
    // The lookup also fills the full path cache, which gives the report an entry to show and the
    // flush something to drop.
    ASSERT_FALSE(files->fullPathForFilename("a.txt").empty());

    EXPECT_EQ(run("fileutils"), "");
    mainThreadRuns();
    std::string expected = "\nSearch Paths:\n";
    // The paths are read back from FileUtils and not written out here, so the test holds even if
    // that class changes or adds entries.
    for (const std::string& path : files->getSearchPaths()) expected += path + "\n";
    expected += "\nResolution Order:\n";
    for (const std::string& order : files->getResolutionOrder()) expected += order + "\n";
    expected += "\nWritable Path:\n" + dir.path() + "/\n\nFull Path Cache:\na.txt -> " + dir.file("a.txt") +
                "\n> ";
    EXPECT_EQ(reply(), expected);

    run("fileutils flush");
    // The cache is still full at this point because the flush waits for the main thread as well.
    EXPECT_FALSE(files->getFullPathCache().empty());
    mainThreadRuns();
    EXPECT_TRUE(files->getFullPathCache().empty());
}

TEST_F(ConsoleTest, SceneGraphWalksTheRunningSceneDepthFirst) {
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setTag(7);
    Node* child = Node::create();
    child->setTag(8);
    parent->addChild(child);
    scene->addChild(parent);
    director->runWithScene(scene);
    // Makes the waiting scene the running one without a full tick of the main loop.
    director->setNextScene();

    run("scenegraph");
    mainThreadRuns();
    // The scene's line starts with a space and no dash; each level below adds one dash, so a child
    // gets "- " and a grandchild "-- ".
    std::string expected = "\n " + scene->getDescription() + "\n";
    int total = 1;
    for (Node* node : scene->getChildren()) {
        expected += "- " + node->getDescription() + "\n";
        ++total;
        for (Node* grandchild : node->getChildren()) {
            expected += "-- " + grandchild->getDescription() + "\n";
            ++total;
        }
    }
    EXPECT_EQ(total, 4);  // the scene, its camera, the parent and the child
    expected += "Total Nodes: 4\n> ";
    EXPECT_EQ(reply(), expected);
}

TEST_F(ConsoleTest, TapSimulatesABeginAndAnEndAtThePoint) {
    listenToTouches();
    run("touch tap 10 20");
    EXPECT_TRUE(touches_.empty());
    mainThreadRuns();
    // A tap has no move in between, so two records are the whole of it.
    ASSERT_EQ(touches_.size(), 2u);
    EXPECT_EQ(touches_[0].phase, "began");
    EXPECT_EQ(touches_[1].phase, "ended");
    for (const TouchRecord& t : touches_) EXPECT_EQ(t.location, Vec2(10, 20));
}

TEST_F(ConsoleTest, SwipeMovesOneUnitAtATimeOnTheLine) {
    listenToTouches();
    run("touch swipe 0 0 3 0");
    mainThreadRuns();
    // For a distance of 3 the touch begins at 0, moves to 1 and 2 and ends at 3. The end point is
    // not sent as a move too.
    ASSERT_EQ(touches_.size(), 4u);
    const std::vector<std::string> phases = {"began", "moved", "moved", "ended"};
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(touches_[i].phase, phases[i]);
        EXPECT_EQ(touches_[i].location, points[i]);
    }

    // A slanted swipe stays on its line and never passes its end.
    touches_.clear();
    run("touch swipe 0 0 10 5");
    mainThreadRuns();
    // The longer axis sets the number of steps: 10 across gives nine moves, and the begin and the
    // end make 11. The other axis follows in proportion, so the third move is at (3, 1.5).
    ASSERT_EQ(touches_.size(), 11u);
    for (size_t i = 1; i + 1 < touches_.size(); ++i) {
        EXPECT_FLOAT_EQ(touches_[i].location.x, static_cast<float>(i));
        EXPECT_NEAR(touches_[i].location.y, static_cast<float>(i) / 2, 1e-4f);
    }
    EXPECT_EQ(touches_.back().location, Vec2(10, 5));
}

TEST_F(ConsoleTest, ALongSwipeQueuesACappedNumberOfMoves) {
    listenToTouches();
    run("touch swipe 0 0 0 100000000");
    mainThreadRuns();
    // One move per unit would mean almost a hundred million events from a single line. The cap
    // holds for the moves alone, and the 2 adds the begin and the end.
    ASSERT_EQ(touches_.size(), static_cast<size_t>(Console::MAX_SWIPE_MOVES) + 2);
    // Starts below zero so that the first move passes. The strict comparison then shows that the
    // longer steps still go forward and no point comes twice.
    float last = -1.0f;
    for (size_t i = 1; i + 1 < touches_.size(); ++i) {
        EXPECT_GT(touches_[i].location.y, last);
        last = touches_[i].location.y;
    }
    EXPECT_EQ(touches_.back().phase, "ended");
}

TEST_F(ConsoleTest, ExitClosesTheClientSocket) {
    // Registers this end as a client, so that the console has an entry to drop and a socket to
    // close.
    console->addClient(sockets[0]);
    ASSERT_EQ(console->getClients().size(), 1u);
    run("exit");
    EXPECT_TRUE(console->getClients().empty());
    char byte;
    EXPECT_EQ(::recv(sockets[1], &byte, 1, 0), 0);  // the peer sees the end of the connection
    sockets[0] = -1;
}

// Adds a temporary writable folder for each test, so that the uploaded files can be read back and
// vanish afterwards.
class ConsoleUploadTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        FileUtils::getInstance()->setWritablePath(dir.path() + "/");
    }

    // The data must be on the socket before the command runs. One thread plays both client and
    // console here, so an upload left waiting for bytes would never get them.
    std::string upload(const std::string& rest, bool thenClose = false) {
        clientSends(rest, thenClose);
        return run("upload");
    }

    // A missing file gives an empty string and not an error, so a comparison with real text also
    // proves that the file exists.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir dir;
};

TEST_F(ConsoleUploadTest, WritesTheDecodedLineIntoTheWritableFolder) {
    EXPECT_EQ(upload("hello.txt aGVsbG8gd29ybGQ=\nversion"), "");
    EXPECT_EQ(contents(dir.file("hello.txt")), "hello world");
    // The rest of the line was taken, nothing after it.
    EXPECT_EQ(reply(), "");
    char next[8] = {};
    // The seven bytes after the newline are still in the socket, so the upload did not read ahead
    // into the next command. The array is one byte longer and zeroed, which ends the string for
    // the comparison below.
    EXPECT_EQ(::recv(sockets[0], next, sizeof(next), MSG_DONTWAIT), 7);
    EXPECT_STREQ(next, "version");
}

TEST_F(ConsoleUploadTest, RefusesNamesThatLeaveTheFolderOrConfuseIt) {
    const std::string refused = "upload: invalid file name!\n\0"s;
    // The empty name sends a line that begins with the space. The last name is one byte over the
    // longest the console lets through, which the 511-byte case below marks from the other side.
    for (const std::string& name : std::vector<std::string>{"a/b", "..", ".", "", "a:b", "x\\y", "*", "a|b", std::string(512, 'n')}) {
        EXPECT_EQ(upload(name + " aGk=\n"), refused) << name;
        // Nothing of the refused line is left for the next command.
        char byte;
        // A negative result means that nothing is waiting. Leftover bytes would give 1.
        EXPECT_LT(::recv(sockets[0], &byte, 1, MSG_DONTWAIT), 0) << name;
    }
    // 511 bytes pass the console; the file system has its own, shorter limit.
    EXPECT_EQ(upload(std::string(511, 'n') + " aGk=\n"), "can't create file!\n\0"s);
    // A name of 200 bytes is within both limits, so here the file is really written.
    EXPECT_EQ(upload(std::string(200, 'n') + " aGk=\n"), "");
    EXPECT_EQ(contents(dir.file(std::string(200, 'n'))), "hi");
    // A name that ends with the connection.
    EXPECT_EQ(upload("unfinished", true), refused);
}

TEST_F(ConsoleUploadTest, NeverReplacesAFileOrFollowsALink) {
    dir.write("kept.txt", "original");
    EXPECT_EQ(upload("kept.txt aGk=\n"), "can't create file!\n\0"s);
    EXPECT_EQ(contents(dir.file("kept.txt")), "original");

    TempDir outside;
    // The link points to a file that does not exist yet. An upload that followed it would create
    // that file outside the writable folder.
    ASSERT_EQ(::symlink(outside.file("target").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(upload("link aGk=\n"), "can't create file!\n\0"s);
    // Empty because the target was never created.
    EXPECT_EQ(contents(outside.file("target")), "");
}

TEST_F(ConsoleUploadTest, AFileLargerThanTheLimitIsRefusedAndRemoved) {
    // The decoded text has 11 bytes, so a limit of 8 stops it partway, and the check below makes
    // sure no partial file stays behind.
    console->setMaxUploadSize(8);
    EXPECT_EQ(upload("big.bin aGVsbG8gd29ybGQ=\n"), "upload: file too large!\n\0"s);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(dir.file("big.bin")));
    // A limit of exactly 11 lets the same data through. The limit is thus inclusive and counts
    // decoded bytes, as the encoded text is 16 characters long.
    console->setMaxUploadSize(11);
    EXPECT_EQ(upload("fits.bin aGVsbG8gd29ybGQ=\n"), "");
    EXPECT_EQ(contents(dir.file("fits.bin")), "hello world");
}

}  // namespace
}  // namespace ember::test

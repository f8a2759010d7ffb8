#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ember {
class EventListenerCustom;
}  // namespace ember

class GamePlayScene;
class LookAheadBot;

// The gallery: a headless run that takes the game through every screen and state a player meets, as
// a player would (taps on the buttons, the look-ahead bot in the runs; the back key where a keyboard
// would give it), and writes one picture of each into its folder. Every step waits a number of
// frames on the virtual clock or for the screen it needs, so the same pictures come out every time.
// It steps after each drawn frame, also while the director is paused (the guided run's lessons).
class RunnerGallery {
public:
    // Frames a step may wait for its screen before the gallery gives up.
    static constexpr int kStepFrameLimit = 6000;
    // Frames the whole gallery takes at most.
    static constexpr uint64_t kFrameLimit = 30000;

    explicit RunnerGallery(std::string outFolder);
    ~RunnerGallery();
    RunnerGallery(const RunnerGallery&) = delete;
    RunnerGallery& operator=(const RunnerGallery&) = delete;

    // After the launch: the folder is made (false, with the reason, when it cannot be) and the steps
    // start with the next frame.
    bool start(std::string* error);

    bool isFinished() const { return _finished; }
    // Why the gallery stopped early; empty when it went through.
    const std::string& getFailure() const { return _failure; }
    // The pictures written, in order (file names in the folder).
    const std::vector<std::string>& getPictures() const { return _pictures; }
    // A line or two: the pictures, the frames, and the failure if any.
    std::string describe() const;

private:
    struct Step {
        std::string what;             // named in the failure when the screen never comes
        std::function<bool()> ready;  // checked every frame once the wait is over
        int wait = 0;                 // frames before `ready` is first checked
        std::function<void()> act;
    };

    void frame();
    void finish(const std::string& failure);

    // The steps, screen by screen.
    void addTitleSteps();
    void addChooserSteps();
    void addShopSteps();
    void addFirstRunSteps();
    void addSecondRunSteps();

    // Waits `frames`, then acts.
    void after(int frames, std::function<void()> act);
    // Waits until the condition holds, then acts.
    void when(const std::string& what, std::function<bool()> ready, std::function<void()> act = nullptr);
    // Waits `frames`, then writes the frame drawn next as "NN-name.png".
    void shot(const std::string& name, int frames = 30);
    void tapAfter(int frames, float x, float y);
    // Writes the frame drawn next as "NN-name.png".
    void picture(const std::string& name);

    // The guided run: each lesson pictured and answered as the player would; false until it is over.
    bool stepGuidedRun();
    // The lesson picture on the screen (1 to 5), or 0.
    int shownLesson() const;
    void answerLesson(int lesson);
    // The running stage becomes the one the bot plays.
    void followRun();
    // The bot plays while the run is on and nothing is in its way.
    void playBot();

    std::string _out;
    std::vector<Step> _steps;
    size_t _next = 0;
    int _stepFrames = 0;
    uint64_t _frames = 0;
    bool _finished = false;
    std::string _failure;
    std::vector<std::string> _pictures;
    ember::EventListenerCustom* _listener = nullptr;

    GamePlayScene* _play = nullptr;
    std::unique_ptr<LookAheadBot> _bot;
    bool _botPlays = false;
    // The guided run's progress: the lesson being pictured, its frames, and the lessons done.
    int _lesson = 0;
    int _lessonFrames = 0;
    int _lessonsDone = 0;
};

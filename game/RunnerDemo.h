#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ember {
class Node;
class Scene;
}  // namespace ember

class GamePlayScene;
class LookAheadBot;

// The headless run of the game: scripted taps take it from the title to the stage chooser (taking
// the daily gift), into the first stage, which the look-ahead bot plays, and to the result board.
// Each screen, and every few seconds of play, is written as a PNG. When the result has been shown
// the director ends, which ends the run. It steps once a frame, before the nodes' updates. The
// guided first run is skipped (its tutorial stops the director), and a death ends the run unrevived.
class RunnerDemo {
public:
    static constexpr int kPlayShotFrames = 300;     // a picture every 5 s of play
    static constexpr uint64_t kFrameLimit = 36000;  // 10 minutes of play at most
    static constexpr int kResultFrameLimit = 1200;  // the result board's slide and count-up at most

    struct Summary {
        std::vector<std::string> screens;
        std::vector<std::string> screenshots;
        uint64_t frames = 0;
        int coinsBefore = 0;
        int coinsAfter = 0;
        std::string task;
        bool finished = false;  // the result board was reached
        bool won = false;
        std::string failure;    // why the demo stopped early
    };

    explicit RunnerDemo(std::string outFolder);
    ~RunnerDemo();
    RunnerDemo(const RunnerDemo&) = delete;
    RunnerDemo& operator=(const RunnerDemo&) = delete;

    // After the launch: the output folder is made (false, with the reason, when it cannot be) and the
    // per-frame step is scheduled.
    bool start(std::string* error);

    const Summary& getSummary() const { return _summary; }
    // A few lines: the screens, the frames, the coins before and after, the task and the result.
    std::string describe() const;

private:
    enum class Phase { TITLE, CHOOSER, ENTERING, PLAY, RESULT, DONE };

    void step();
    void stepTitle();
    void stepChooser();
    void stepEntering();
    void stepPlay();
    void stepResult();
    void finish(const std::string& failure);

    void visit(const char* screen);
    void capture(const std::string& name);
    std::string describeTask() const;

    std::string _out;
    Phase _phase = Phase::TITLE;
    int _phaseFrames = 0;
    int _revivePanelFrames = 0;
    int _settledFrames = 0;
    uint64_t _frames = 0;
    GamePlayScene* _play = nullptr;
    std::unique_ptr<LookAheadBot> _bot;
    Summary _summary;
};

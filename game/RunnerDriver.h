#pragma once

#include <string>

namespace ember {
class Node;
}  // namespace ember

class GamePlayScene;

// What the runner's headless runs (the demo and the gallery) do as a player would: taps through the
// view, and looks at the running screen.
class RunnerDriver {
public:
    RunnerDriver() = delete;

    // Makes the folder and those above it; false, with the reason, when it cannot.
    static bool makeFolder(const std::string& path, std::string* error);
    // A tap (down and up) at a design point (800 x 480, y up).
    static void tap(float x, float y);
    // A tap on the middle of a node, as a finger on a button.
    static void tapNode(const ember::Node* node);
    // The play layer of the running scene (not during a transition), or null.
    static GamePlayScene* runningPlayLayer();
    // The child of the running scene (not during a transition) with the tag, or null.
    static ember::Node* runningLayer(int tag);
    // The stage chooser's button of a stage (1 to 24), or null.
    static ember::Node* stageButton(int stage);
    // The coins the store holds.
    static int coins();
    // The frame drawn next is written as a PNG.
    static void capture(const std::string& path);
};

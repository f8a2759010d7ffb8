/*
 * Sends taps to the game and finds its layers and buttons, keeping no state of its own. tapNode
 * works out a point and hands it to tap, which turns it into the view's coordinates. The lookups
 * go down from the running scene by tag and give null when the node is absent or a transition is
 * on, so callers can ask again from frame to frame.
 */
#include "RunnerDriver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameStageLayer.h"
#include "LookAheadBot.h"
#include "ember/core/AffineTransform.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/loop/GLView.h"
#include "ember/platform/ios/EMWindow.h"
#include "ember/scene/MenuItem.h"
#include "ember/scene/Scene.h"
#include "ember/scene/TransitionScene.h"

using namespace ember;

bool RunnerDriver::makeFolder(const std::string& path, std::string* error) {
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty() || ::mkdir(partial.c_str(), 0755) == 0 || errno == EEXIST) continue;
        *error = "cannot make the folder " + partial + ": " + std::strerror(errno);
        return false;
    }
    // A plain file in the folder's place also makes mkdir report EEXIST, so only stat can tell
    // that the path is a folder.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a folder";
        return false;
    }
    return true;
}

void RunnerDriver::tap(float x, float y) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view) LookAheadBot::tap(view, Vec2(x, view->getDesignResolutionSize().height - y));
}

// The middle is taken in the node's own coordinates and the transform does the rest: a node of 100
// x 40 gives (50, 20) before it. A null node is ignored, so a button that was not found means no
// tap.
void RunnerDriver::tapNode(const Node* node) {
    if (!node) return;
    const Size size = node->getContentSize();
    const Vec2 centre = applyAffineTransformToPoint(Vec2(size.width / 2, size.height / 2),
                                                    const_cast<Node*>(node)->getNodeToWorldAffineTransform());
    tap(centre.x, centre.y);
}

Node* RunnerDriver::runningLayer(int tag) {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene || dynamic_cast<TransitionScene*>(scene)) return nullptr;
    return scene->getChildByTag(tag);
}

GamePlayScene* RunnerDriver::runningPlayLayer() {
    return dynamic_cast<GamePlayScene*>(runningLayer(GamePlayScene::kTag));
}

Node* RunnerDriver::stageButton(int stage) {
    Node* chooser = runningLayer(GameStageLayer::kTag);
    if (!chooser) return nullptr;
    for (Node* child : chooser->getChildren())
        for (Node* item : child->getChildren())
            if (item->getTag() == stage && dynamic_cast<MenuItem*>(item)) return item;
    return nullptr;
}

int RunnerDriver::coins() {
    return UserDefault::getInstance()->getIntegerForKey(GamePreferences::kMoneyCount,
                                                        GamePreferences::kMoneyDefault);
}

void RunnerDriver::capture(const std::string& path) {
    EMWindow::captureNextFrame(path);
}

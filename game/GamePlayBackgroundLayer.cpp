/*
 * Keeps a row of tiles moving left by adding at the right end and dropping what has passed the
 * left. init lays two tiles, and update then shifts every child by one point a frame. Each new
 * tile brings a cloud if its picture loads, and _lastTile marks where the next tile joins.
 */
#include "GamePlayBackgroundLayer.h"

#include <cstdlib>

#include "GameArt.h"
#include "GamePlayScene.h"
#include "GameRandom.h"
#include "ember/core/Vector.h"
#include "ember/scene/Sprite.h"

using namespace ember;

namespace {

struct Background {
    const char* picture;
    int width;
};
constexpr Background kBackgrounds[3] = {{"background2.jpg", 720}, {"background.jpg", 717}, {"background3.jpg", 800}};

}  // namespace

bool GamePlayBackgroundLayer::init() {
    if (!Layer::init()) return false;
    // A type outside 0 to 2 falls back to the first picture.
    const Background& background = kBackgrounds[_backgroundType >= 0 && _backgroundType < 3 ? _backgroundType : 0];
    _tileName = background.picture;
    _tileWidth = background.width;
    _lastTile = nullptr;
    setTag(kTag);
    // The first tile lands at 0 and the second one tile width on, at 720 for type 0.
    appendTile();
    appendTile();
    if (!_lastTile) return false;
    scheduleUpdate();
    return true;
}

void GamePlayBackgroundLayer::appendTile() {
    Sprite* tile = GameArt::spriteFromFile(_tileName);
    static const char* const kClouds[3] = {"cloud1.png", "cloud2.png", "cloud3.png"};
    Sprite* cloud = GameArt::spriteFromFile(kClouds[GameRandom::next() % 3]);
    if (!tile) return;
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(_lastTile ? _lastTile->getPositionX() + static_cast<float>(_tileWidth) : 0.0f, 0.0f);
    _lastTile = tile;
    if (cloud) {
        cloud->setAnchorPoint(Vec2::ZERO);
        cloud->setPosition(800.0f, static_cast<float>(GameRandom::next() % 300 + 100));
        // Added first, drawn in front: the z order decides.
        addChild(cloud, 1);
    }
    addChild(tile, 0);
}

void GamePlayBackgroundLayer::update(float /*delta*/) {
    if (!_playLayer || !_playLayer->_scrolling || _playLayer->_runOver) return;
    // A copy: children leave the list while it is walked.
    const Vector<Node*> children = getChildren();
    for (Node* child : children) {
        child->setPositionX(child->getPositionX() - 1.0f);
        if (child->getPositionX() + static_cast<float>(_tileWidth) < 0) {
            // Cleared before removal, so appendTile never measures from a removed tile; it would
            // start again at 0.
            if (child == _lastTile) _lastTile = nullptr;
            removeChild(child, true);
        }
    }
    // At x 299 a 720 wide tile still reaches to 1019, so the next one joins well before a gap
    // could show.
    if (!_lastTile || _lastTile->getPositionX() < 300) appendTile();
}

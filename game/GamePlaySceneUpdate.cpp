// The play layer's frame: growth, task, guided run, hearts, shake, energy, hurt flash, scrolling and
// the tile physics of the chunk under the player.
#include <algorithm>
#include <cstdlib>

#include "GameArt.h"
#include "GamePlayBackgroundLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePlayScene.h"
#include "GamePreferences.h"
#include "GameRandom.h"
#include "GameSound.h"
#include "PlayerSprite.h"
#include "ember/core/Array.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/core/Value.h"
#include "ember/core/Vector.h"
#include "ember/loop/Director.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/DelayTime.h"
#include "ember/scene/JumpBy.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/MoveBy.h"
#include "ember/scene/MoveTo.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/TMXLayer.h"
#include "ember/scene/TMXTiledMap.h"

using namespace ember;

namespace {

// Size and floor height of a fully grown hero. updateGrowth clamps to this same constant, so an
// exact comparison with it works.
constexpr float kBigScale = 1.5f;
constexpr int kBigFloor = 170;

}  // namespace

// True only at full growth. Comparing floats with == holds here because std::min in updateGrowth
// returns kBigScale itself at the top. While the hero is still growing, or from the first frame of
// shrinking, he counts as normal size.
bool GamePlayScene::isPlayerBig() const {
    return _player->getScale() == kBigScale;
}

void GamePlayScene::update(float /*delta*/) {
    if (_leaving) return;
    // Both flags are sampled once, at the start of the frame, and the steps below work from that
    // snapshot. An action switched later in the frame, as at the end of a flight, shows in them on
    // the next update.
    _flying = _player->getActionByTag(PlayerSprite::kFlyTag) != nullptr;
    _attacking = _player->getActionByTag(PlayerSprite::kAttackTag) != nullptr;
    _player->setShieldsVisible(!_flying && !_attacking);
    // Whole-number division: 20 points in _jewels make one on the label, so 39 still shows 1.
    if (!_runOver) _jewelLabel->setString(StringUtils::format("%d", _player->_jewels / 20));
    updateGrowth();
    // The random number is drawn on every sixtieth frame alone. The threshold grows with the
    // stage: for _stage 3 it is 4 / 24.0 * 18 = 3, so remainders below 3 launch a hazard. The 24.0
    // keeps the division from being cut to a whole number.
    if (_frameCount % 60 == 0 && GameRandom::next() % 36 < (_stage + 1) / 24.0 * 18) launchFireHazard();
    // No lesson once the task is met or the run is over: the hero runs on by himself to the board.
    // Nor while a revive hides him: the lesson waits until he is back.
    if (_guide && !_taskMet && !_runOver && !_autoRun && _player->isVisible()) updateGuide();
    updateTask();
    updateHearts();
    updateShake();
    if (_player->getPositionY() < -500 && !_runOver && _player->_lives != 0) playerDied();
    updateEnergyBar();
    updateHurtFlash();
    ++_frameCount;
    // The chunks move before the tiles are tested, so the collision step sees the positions that
    // this frame will show.
    scrollMap();
    checkTileCollisions();
    if (_attacking) log("yes");
    approachEnemies();
    killEnemies();
}

// _powerUpTimer counts frames. While it runs the scale climbs by 0.05 a frame to 1.5, and after
// that it falls at the same rate to 1.0, so growing or shrinking takes about ten frames.
void GamePlayScene::updateGrowth() {
    if (_player->_powerUpTimer >= 1) {
        _player->setScale(std::min(_player->getScale() + 0.05f, kBigScale));
        --_player->_powerUpTimer;
    } else {
        _player->setScale(std::max(_player->getScale() - 0.05f, 1.0f));
    }
}

// Moves through the lessons one phase at a time, at most one per call: past 400, past 900, past
// 1200 with the bar above 95, and past 5200. The order of the branches counts: with a full bar in
// phase 2 the refill branch is not reached. A changed phase pauses the director and shows a
// picture.
void GamePlayScene::updateGuide() {
    const int distance = _player->_distance;
    const int phaseBefore = _guidePhase;
    if (distance > 400 && _guidePhase == 0) {
        _guidePhase = 1;
    } else if (distance > 900 && _guidePhase == 1) {
        _guidePhase = 2;
        // This fills the energy, not the bar. updateEnergyBar lets the bar follow by a twentieth
        // of the gap per frame, so from 0 it needs about 59 frames outside a flight to pass the 95
        // that phase 3 asks for.
        _player->_energy = 100;
    } else if (_powerBar->getPercentage() > 95 && _guidePhase == 2) {
        if (distance > 1200) _guidePhase = 3;
    } else if (_guidePhase == 2 && distance > 1200 && !_flying && _player->_energy < 100) {
        // A flight taken before its lesson spent the bar: it is filled again, so the lesson comes.
        _player->_energy = 100;
    } else if (distance > 5200 && _guidePhase == 3) {
        _guidePhase = 4;
    }
    if (_guidePhase == phaseBefore) return;
    Director::getInstance()->pause();
    if (GamePlayMenuLayer* menu = findMenuLayer()) menu->showTutorialPicture();
    _attackCooldown->setPercentage(0);
    // The first-play flag is cleared when phase 3 begins, so it does not depend on the hero
    // reaching the last lesson past 5200.
    if (_guidePhase == 3) _userDefault->setBoolForKey(GamePreferences::kIsFirstPlay, false);
}

// Does nothing on a second call, since _guide is cleared first. The director is resumed only if a
// lesson was showing, so a pause held for another reason stays in place.
void GamePlayScene::endGuide() {
    if (!_guide) return;
    _guide = false;
    GamePlayMenuLayer* menu = findMenuLayer();
    if (!menu) return;
    // A lesson still shown would hold the director's pause with nothing left to tap it away.
    bool lessonShown = false;
    for (int phase = 1; phase <= GamePlayMenuLayer::kTutorialPictureCount; ++phase) {
        // The picture has to be asked about before it is hidden, or the answer would be lost.
        lessonShown = lessonShown || menu->isTutorialPictureShown(phase);
        menu->hideTutorialPicture(phase);
    }
    if (lessonShown) Director::getInstance()->resume();
}

void GamePlayScene::updateTask() {
    const double progress = static_cast<double>(*_taskCounter) / _taskTarget;
    if (progress >= 1) {
        // The task can be fulfilled in mid-jump or mid-attack. The clear then waits, tested again
        // every frame, until the hero stands and the attack is over. _taskMet keeps it from
        // starting twice.
        if (!_runOver && !_autoRun && !_taskMet && _player->_jumpCount == 0 && !_attacking) {
            GamePreferences::raiseTaskIndexDuringRun(_stage);
            _powerBar->setPercentage(0);
            _player->_powerUpTimer = 0;
            _taskMet = _autoRun = true;
            _clearStep = 0;
            if (_player->_pet) _player->_pet->runAction(MoveTo::create(2.0f, Vec2(1000, 500)));
            // onStageClearStep runs twice, 0.4 and 0.6 seconds from now, and tells the calls apart
            // by _clearStep, which therefore has to be 0 before the sequence starts.
            runAction(Sequence::create(DelayTime::create(0.4f), CallFunc::create([this] { onStageClearStep(); }),
                                       DelayTime::create(0.2f), CallFunc::create([this] { onStageClearStep(); })));
        }
        // Made once: the pointer guards against a second icon. If the picture could not be loaded,
        // the next frame tries again.
        if (!_taskDoneIcon) {
            _taskDoneIcon = GameArt::spriteFromFile("taskTypeDone.png");
            if (_taskDoneIcon) {
                _taskDoneIcon->setAnchorPoint(Vec2(0, 1));
                _taskDoneIcon->setPosition(_taskTypeIcon->getPosition());
                _taskDoneIcon->setScale(5.0f);
                _taskDoneIcon->runAction(ScaleTo::create(0.3f, 1.0f));
                _taskBoard->addChild(_taskDoneIcon);
            }
        }
    }
    // The marker's track runs from 38 to 166, so half the task gives a goal of 38 + 64 = 102. The
    // marker covers a twentieth of the remaining way per frame and never moves back.
    const float goal = progress >= 1 ? 166.0f : static_cast<float>(38 + 128 * progress);
    const float x = _taskMarker->getPositionX();
    if (x < goal) _taskMarker->setPositionX(x + (goal - x) / 20);
}

void GamePlayScene::updateHearts() {
    const int lives = _player->_lives;
    for (int i = 0; i < 3; ++i)
        if (Node* heart = getChildByTag(kFirstHeartTag + i)) heart->setVisible(i < lives);
    // No heart beats once the last one is gone.
    if (lives <= 0) return;
    Node* last = getChildByTag(lives + kFirstHeartTag - 1);
    // The tag marks a heart that already beats. Without this test every frame would add another
    // endless action to it.
    if (!last || last->getActionByTag(kHeartBeatTag)) return;
    // Fewer lives beat faster. With three lives a step takes 0.3 seconds and the whole beat 1.65;
    // with one life it is 0.1 and 0.55.
    const float step = lives * 0.1f;
    RepeatForever* beat = RepeatForever::create(Sequence::create(ScaleTo::create(step, 1.6f), ScaleTo::create(step, 1.0f),
                                                                 ScaleTo::create(step, 1.4f), ScaleTo::create(step, 1.0f),
                                                                 DelayTime::create(lives * 0.15f)));
    beat->setTag(kHeartBeatTag);
    last->runAction(beat);
}

// Works on even frames, so a _shakeFrames of 10 lasts about 20 frames. The scene flips between 5
// and -5 as the count goes from even to odd. At rest its y is put back to 0 each time, so another
// offset set on the running scene would not last.
void GamePlayScene::updateShake() {
    if (_frameCount % 2 != 0) return;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (_shakeFrames < 1) {
        if (scene) scene->setPositionY(0);
        return;
    }
    if (scene) scene->setPositionY(_shakeFrames % 2 == 0 ? 5.0f : -5.0f);
    --_shakeFrames;
}

void GamePlayScene::updateEnergyBar() {
    _player->_energy = std::min(_player->_energy, 100);
    float bar = _powerBar->getPercentage();
    Node* indicator = getChildByTag(kPowerIndicatorTag);
    if (!_flying) {
        // Outside a flight the bar eases towards _energy: from 50 with an energy of 100 the first
        // step is 2.5.
        bar += (_player->_energy - bar) / 20;
        if (indicator) indicator->setVisible(_player->_energy > 97);
    } else if (!_taskMet) {
        if (indicator) indicator->setVisible(true);
        // In flight the bar itself is the fuel, and _energy is left alone until the end. A full
        // bar lasts about 500 frames.
        bar -= 0.2f;
        if (bar <= 0) {
            // The flight is over: a last push up, and the hero falls.
            _player->_verticalSpeed = 16;
            // Without this the bar would start filling again from the old energy as soon as the
            // flight ends.
            _player->_energy = 0;
            _player->switchAction(_player->createSecondJumpAnimate());
            bar = 0;
        }
    }
    _powerBar->setPercentage(bar);
}

// A flash lasts 100 frames. The counter goes back to 0 at the end, so the next flash starts from a
// clear overlay.
void GamePlayScene::updateHurtFlash() {
    if (!_hurtFlash) {
        if (_hurtOverlay) _hurtOverlay->setOpacity(0);
        return;
    }
    if (++_flashFrames >= 100) {
        _hurtFlash = false;
        _flashFrames = 0;
        if (_hurtOverlay) _hurtOverlay->setOpacity(0);
        return;
    }
    // Turns the steady count into a wave between 0 and 255, rising in even spans of 255 and
    // falling in odd ones. Frame 25 gives 250, frame 30 gives 300 and so 255 - 45 = 210, and frame
    // 99 gives 30, close to clear when the flash stops.
    const int v = 10 * _flashFrames;
    const int opacity = (v / 255) % 2 == 1 ? 255 - v % 255 : v % 255;
    if (_hurtOverlay) _hurtOverlay->setOpacity(static_cast<uint8_t>(opacity));
}

// ---- Scrolling ----

void GamePlayScene::scrollMap() {
    if (!_scrolling) return;
    const bool big = isPlayerBig();
    if (_runOver) {
        // The scroll runs out gently: from a speed of 8 it takes about 160 frames to stop.
        _speed = std::max(0.0f, _speed - 0.05f);
    } else {
        if (_autoRun) {
            if (_speed < 21) _speed += 0.2f;
        } else if (!big) {
            if (_flying && !_taskMet)
                _speed = 21;
            else if (_speed > 8)
                _speed -= 0.3f;
            else
                _speed = 8;
        }
        // A big hero skips the branch above, so a speed of 14 or more is kept as it is, and a
        // lower one climbs by 0.1 a frame.
        if (big && _speed < 14) _speed += 0.1f;
    }
    // A copy: chunks leave the list while it is walked.
    const Vector<Node*> children = getChildren();
    for (Node* child : children) {
        if (child->getTag() != kChunkTag) continue;
        auto* chunk = static_cast<TMXTiledMap*>(child);
        chunk->setPositionX(chunk->getPositionX() - _speed);
        // The cast drops the fraction at every step: a chunk moved at speed 8 adds 1, at 21 it
        // adds 3, and below 7 it adds nothing. The lesson distances in updateGuide are measured in
        // these units.
        _player->_distance = static_cast<int>(_player->_distance + _speed / 7);
        if (big) {
            showPowerUpBoard(chunk);
            // In the last 100 frames of the power-up the board blinks, changing every five frames:
            // a timer of 99 gives 19, odd and visible, and 94 gives 18, hidden. It must come after
            // showPowerUpBoard, which turns the board on.
            if (_player->_powerUpTimer < 100)
                if (Node* board = chunk->getChildByTag(kPowerUpBoardTag)) board->setVisible(_player->_powerUpTimer / 5 % 2 == 1);
        } else if (Node* board = chunk->getChildByTag(kPowerUpBoardTag)) {
            board->setVisible(false);
        }
        if (chunk->getPositionX() + kChunkWidth < 0) {
            // Forget the chunk before it is removed, so that the test after the loop does not read
            // a removed node. A null _lastChunk also makes that test bring in the next chunk.
            if (chunk == _lastChunk) _lastChunk = nullptr;
            removeChild(chunk, true);
            _chunks->removeObject(chunk);
        }
    }
    if (!_lastChunk || _lastChunk->getPositionX() < 300) streamNextChunk();
}

// The board is made the first time a chunk needs it and found by its tag afterwards. As a child of
// the chunk it scrolls and disappears with it.
void GamePlayScene::showPowerUpBoard(TMXTiledMap* chunk) {
    if (Node* board = chunk->getChildByTag(kPowerUpBoardTag)) {
        board->setVisible(true);
        return;
    }
    Sprite* board = GameArt::spriteFromFile("bigBoard.png");
    if (!board) return;
    board->setAnchorPoint(Vec2::ZERO);
    board->setPosition(0, 123);
    chunk->addChild(board, 20, kPowerUpBoardTag);
}

// ---- Tiles ----

void GamePlayScene::checkTileCollisions() {
    if (!_scrolling || _taskMet) return;
    TMXTiledMap* chunk = chunkAt(_player->getPositionX());
    // With no chunk under the hero no tile physics runs, so he is neither moved nor pulled down
    // here in this frame.
    if (!chunk) return;
    const Vec2 tile = tileCoordinate(chunk, _player->getPosition());
    const int column = static_cast<int>(tile.x);
    const int row = static_cast<int>(tile.y);
    // In flight with a pet, jewels are drawn in from a wide stretch of the screen; otherwise only
    // the tiles around the hero are searched.
    if (_flying && _player->_pet)
        attractJewels();
    else
        collectJewels(column, row, chunk);
    if (!(_taskMet && _flying)) {
        const int y = static_cast<int>(_player->getPositionY());
        // True means nothing holds the hero, so he moves by his speed and then gravity takes its
        // share. Losing 1 per frame, a start speed of 16 lifts him 16 + 15 + ... + 1 = 136. In
        // flight the pull is a tenth of that.
        if (checkGround(y, column, row, chunk)) {
            _player->setPositionY(static_cast<float>(static_cast<int>(_player->getPositionY())) + _player->_verticalSpeed);
            _player->_verticalSpeed -= _flying ? 0.1f : 1.0f;
        }
    }
    // The ceiling: above 450 any climb is replaced by a slow sinking.
    if (_player->getPositionY() > 450) _player->_verticalSpeed = -0.5f;
    checkObstacles(column, row, chunk);
}

// The index runs from 1 to 8. Rows count downwards, so a negative row offset lies above the hero,
// and the table for the big hero reaches four rows up. An index out of range gives (0, 0), which
// is also a real tile, so callers must keep to the range.
Vec2 GamePlayScene::getNeighbourTiles(int index, int column, int row) const {
    static constexpr int kNormal[8][2] = {{1, -1}, {1, -2}, {1, 0}, {0, -1}, {0, -2}, {-1, -1}, {-1, -2}, {-1, 0}};
    static constexpr int kBig[8][2] = {{1, -1}, {1, -2}, {1, -3}, {1, -4}, {1, 0}, {-1, -1}, {-1, -2}, {-1, -4}};
    if (index < 1 || index > 8) return Vec2::ZERO;
    const int(*table)[2] = isPlayerBig() ? kBig : kNormal;
    return Vec2(static_cast<float>(column + table[index - 1][0]), static_cast<float>(row + table[index - 1][1]));
}

// Gives 0 both for a missing property and for a stored 0. A caller that must tell them apart has
// to check the properties itself, as tileSurface does for a tile without any.
int GamePlayScene::tileProperty(TMXTiledMap* chunk, unsigned gid, const char* name) const {
    const Value properties = chunk->getPropertiesForGID(static_cast<int>(gid));
    if (properties.getType() != Value::Type::MAP) return 0;
    const ValueMap& map = properties.asValueMap();
    const auto found = map.find(name);
    return found == map.end() ? 0 : found->second.asInt();
}

namespace {

// Counts a jewel of the given kind; other kinds count nothing.
void countJewel(PlayerSprite* player, int jewelType) {
    // Indexed by the jewel type; slot 0 is a filler that the range check keeps from being read.
    // Four jewels of type 1 make 20, one more on the label.
    static constexpr int kValue[4] = {0, 5, 1, 3};
    if (jewelType < 1 || jewelType > 3) return;
    player->_jewels += kValue[jewelType];
    GameSound::playEffect(jewelType == 2 ? "jewel.mp3" : "jewel2.mp3");
}

}  // namespace

void GamePlayScene::collectJewels(int column, int row, TMXTiledMap* chunk) {
    if (_autoRun || _runOver) return;
    TMXLayer* jewels = chunk->getLayer("jewel");
    if (!jewels) return;
    for (int i = 1; i <= 8; ++i) {
        const Vec2 tile = getNeighbourTiles(i, column, row);
        // The grid has 25 columns and 15 rows. From column 24 a neighbour at column 25 falls
        // outside and is skipped, not looked up in the next chunk.
        if (tile.y < 0 || tile.y > 14 || tile.x < 0 || tile.x > 24) continue;
        Sprite* jewel = jewels->getTileAt(tile);
        if (!jewel || !jewel->isVisible()) continue;
        // Visibility is the record of what has been taken. The hero stays near a tile for several
        // frames, and hiding the jewel makes it count once.
        jewel->setVisible(false);
        countJewel(_player, tileProperty(chunk, jewels->getTileGIDAt(tile), "jewelType"));
        addEffect(chunk, createEatAnimate(), Vec2(0.5f, 0),
                  _player->getPosition() - Vec2(chunk->getPositionX(), chunk->getPositionY() + 10), 10);
    }
}

void GamePlayScene::attractJewels() {
    Sprite* pet = _player->_pet;
    if (!pet || !_coinBatch) return;
    const Vector<Node*> children = getChildren();
    for (Node* child : children) {
        if (child->getTag() != kChunkTag || child->getPositionX() >= 500) continue;
        auto* chunk = static_cast<TMXTiledMap*>(child);
        TMXLayer* jewels = chunk->getLayer("jewel");
        if (!jewels) continue;
        for (int column = 0; column <= 24; ++column) {
            for (int row = 0; row <= 14; ++row) {
                const Vec2 cell(static_cast<float>(column), static_cast<float>(row));
                Sprite* jewel = jewels->getTileAt(cell);
                if (!jewel || !jewel->isVisible()) continue;
                // The jewel's x on the screen. The second term uses whole-number division and is 0
                // for heights from 0 to 479, so there the jewels between 51 and 499 are taken.
                const int place = static_cast<int>(jewel->getPositionX() + chunk->getPositionX()) +
                                  static_cast<int>(jewel->getPositionY()) / -480 * 100;
                if (place <= 50 || place >= 500) continue;
                jewel->setVisible(false);
                const int type = tileProperty(chunk, jewels->getTileGIDAt(cell), "jewelType");
                countJewel(_player, type);
                Sprite* coin = GameArt::spriteFromFrame(StringUtils::format("coin%d.png", type >= 1 && type <= 3 ? type : 1));
                if (!coin) continue;
                coin->setAnchorPoint(Vec2::ZERO);
                // The start point is given relative to the pet, in the same space as the target
                // (67, 80) of the flight below. The callback after the move takes the coin out of
                // the batch.
                coin->setPosition(jewel->getPositionX() + chunk->getPositionX() - pet->getPositionX(),
                                  jewel->getPositionY() - pet->getPositionY());
                _coinBatch->addChild(coin);
                coin->runAction(Sequence::create(MoveTo::create(0.3f, Vec2(67, 80)),
                                                 CallFuncN::create([this](Node* node) { removeFromCoinBatch(node); })));
            }
        }
    }
}

void GamePlayScene::removeFromCoinBatch(Node* node) {
    node->removeFromParentAndCleanup(true);
}

// Finds the height of the ground in a tile; *surface is written only when the result is true. Row
// 14 is the lowest, so row 10 with a rootY of 32 gives 32 + 4 * 32 = 160. A rootY of -1 marks a
// tile without ground.
bool GamePlayScene::tileSurface(TMXTiledMap* chunk, const char* layerName, int column, int row, int* surface) const {
    const unsigned gid = getLayerTileGID(chunk, layerName, Vec2(static_cast<float>(column), static_cast<float>(row)));
    if (!gid || chunk->getPropertiesForGID(static_cast<int>(gid)).getType() != Value::Type::MAP) return false;
    const int rootY = tileProperty(chunk, gid, "rootY");
    if (rootY == -1) return false;
    *surface = rootY + (14 - row) * 32;
    return true;
}

void GamePlayScene::bumpOnLanding() {
    GameSound::playEffect("bigLoad.mp3");
    // A jump with no distance and a negative height: the whole layer dips by 10 and comes back to
    // where it was.
    runAction(JumpBy::create(0.1f, Vec2::ZERO, -10, 1));
}

void GamePlayScene::landOn(TMXTiledMap* chunk, int surface, const Vec2& dustOffset, bool bumpWhenBig) {
    const bool big = isPlayerBig();
    if (bumpWhenBig && big) bumpOnLanding();
    _player->setPositionY(static_cast<float>(surface));
    _player->_verticalSpeed = 0;
    // A standing hero comes through here again and again, because checkGround looks one unit below
    // him. _jumpCount is still set only on touching down, so the animation and the dust appear
    // once; that is why it is cleared last.
    if (_player->_jumpCount != 0) {
        if (!bumpWhenBig && big) bumpOnLanding();
        if (!_attacking)
            _player->switchAction(_player->_jumpCount == 1 ? _player->createRunAction() : _player->createLandAction());
        addEffect(chunk, createLandingAnimate(), Vec2(0.5f, 0),
                  _player->getPosition() - chunk->getPosition() + dustOffset, 10);
    }
    _player->_jumpCount = 0;
}

// Returns true while the hero is free to move and false when something holds him. A rising hero
// passes through ground from below, as does one above the top row.
bool GamePlayScene::checkGround(int y, int column, int row, TMXTiledMap* chunk) {
    if (_player->_verticalSpeed > 0 || row == -1) return true;
    // The hero hangs while a revive or the stage clear runs.
    if (_autoRun) return false;
    if (_flying && y < kBigFloor) {
        _player->_verticalSpeed = 0;
        return false;
    }
    const bool big = isPlayerBig();
    // A big hero is lifted to 170 whatever tiles lie below, so he cannot drop into a gap.
    if (big && y < kBigFloor) {
        landOn(chunk, kBigFloor, Vec2(0, -35), false);
        return false;
    }
    // Looks one unit below the next position. At 163 with a speed of -5 this is 157, so a surface
    // at 160 catches him before he sinks through. Standing on 160 at speed 0 gives 159, which
    // keeps him grounded.
    const int next = static_cast<int>(y + _player->_verticalSpeed - 1);
    struct Ground {
        const char* layer;
        Vec2 dust;
        bool bumpWhenBig;
    };
    // The first layer with a surface in reach ends the search, so "hinder" wins over "root" where
    // both have one.
    const Ground grounds[2] = {{"hinder", Vec2(0, -35), true}, {"root", Vec2(10, -31), false}};
    for (const Ground& ground : grounds) {
        int surface = 0;
        if (!tileSurface(chunk, ground.layer, column, row, &surface) || next > surface) continue;
        if (!_flying) {
            landOn(chunk, surface, ground.dust, ground.bumpWhenBig);
        } else {
            // A bounce off a high surface while flying.
            if (big) bumpOnLanding();
            // A positive speed lets checkGround pass him on the next frames. Losing 0.1 a frame,
            // he climbs for about 30 frames.
            _player->_verticalSpeed = 3;
            showBigLanding(chunk);
        }
        return false;
    }
    return true;
}

void GamePlayScene::showBigLanding(TMXTiledMap* chunk) {
    addEffect(chunk, GameArt::animate("bigLoad%d.png", 1, 4, 0.1f), Vec2(1, 0),
              Vec2(_player->getPositionX() - chunk->getPositionX(), _player->getPositionY() - 25), 50);
}

// The position is in the chunk's own space, so callers subtract the chunk's position: a hero at x
// 300 over a chunk at -500 gives 800. The effect then scrolls with the ground.
void GamePlayScene::addEffect(TMXTiledMap* chunk, ActionInterval* animation, const Vec2& anchor, const Vec2& position,
                              int z) {
    Sprite* effect = Sprite::create();
    if (!effect) return;
    effect->setAnchorPoint(anchor);
    effect->setPosition(position);
    if (animation) effect->runAction(animation);
    chunk->addChild(effect, z);
}

ActionInterval* GamePlayScene::createEatAnimate() {
    return GameArt::animate("eat%d.png", 1, 8, 0.1f);
}

ActionInterval* GamePlayScene::createLandingAnimate() {
    return GameArt::animate("load_%d.png", 1, 5, 0.1f);
}

void GamePlayScene::bumpWhileBig(float /*delta*/) {
    // Dips the layer while a fully grown hero is on the ground; in a jump it stays still.
    if (_player->_jumpCount == 0 && isPlayerBig()) runAction(JumpBy::create(0.05f, Vec2::ZERO, -5, 1));
}

void GamePlayScene::onStageClearStep() {
    ++_clearStep;
    // The first call sends the hero off to the right for two seconds. The second comes 0.2 seconds
    // later, so finishRun starts while he is still moving.
    if (_clearStep == 1)
        _player->runAction(MoveBy::create(2.0f, Vec2(700, 0)));
    else if (_clearStep == 2)
        finishRun(true);
}

// ---- The menu layer ----

GamePlayMenuLayer* GamePlayScene::findMenuLayer() {
    // Looked up afresh on every call, which also renews _menuLayer. The result is null without a
    // parent or a matching child, so callers have to test it.
    Node* parent = getParent();
    _menuLayer = parent ? dynamic_cast<GamePlayMenuLayer*>(parent->getChildByTag(GamePlayMenuLayer::kTag)) : nullptr;
    return _menuLayer;
}

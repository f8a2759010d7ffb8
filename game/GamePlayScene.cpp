// The play layer: the scene of a stage, the layer's construction and HUD, and the stream of map
// chunks with their enemies.
#include "GamePlayScene.h"

#include <cstdlib>
#include <new>

#include "GameArt.h"
#include "GamePlayBackgroundLayer.h"
#include "GamePlayMenuLayer.h"
#include "GamePreferences.h"
#include "GameRandom.h"
#include "PlayerSprite.h"
#include "ember/core/Array.h"
#include "ember/core/Log.h"
#include "ember/core/StringUtils.h"
#include "ember/core/UserDefault.h"
#include "ember/core/Value.h"
#include "ember/scene/ActionInstant.h"
#include "ember/scene/Animate.h"
#include "ember/scene/LabelAtlas.h"
#include "ember/scene/ProgressTimer.h"
#include "ember/scene/RepeatForever.h"
#include "ember/scene/ScaleTo.h"
#include "ember/scene/Scene.h"
#include "ember/scene/Sequence.h"
#include "ember/scene/Sprite.h"
#include "ember/scene/SpriteBatchNode.h"
#include "ember/scene/TMXLayer.h"
#include "ember/scene/TMXObjectGroup.h"
#include "ember/scene/TMXTiledMap.h"

using namespace ember;

namespace {

// A stage's goal: type is counted from 1 and selects the player counter that init points
// _taskCounter at, and target is the value kept in _taskTarget. The table is indexed by stage, so
// stage 3 with {4, 5} asks for 5 kills of kind 52.
struct Task {
    int type;
    int target;
};

// Task types: 1 jewels, 2 distance, 3 kills of all enemies, 4 of kind 52, 5 of kind 50, 6 of kind 51.
constexpr Task kTasks[GamePreferences::kStageCount] = {
    {1, 1600}, {2, 5000},  {3, 12},   {4, 5},    {1, 1100}, {2, 12000}, {3, 25},  {5, 12},
    {1, 1800}, {2, 25000}, {3, 50},   {6, 18},   {1, 2400}, {2, 35000}, {3, 65},  {4, 25},
    {1, 3800}, {2, 55000}, {3, 100},  {5, 38},   {1, 5400}, {2, 75000}, {3, 135}, {6, 60},
};

// The look of one enemy kind. The table is indexed by kind - kFirstEnemyKind, so its order must
// follow the order of the kind numbers. The pictures differ in their margins, hence an anchor for
// each.
struct EnemyKind {
    const char* firstFrame;
    float anchorX, anchorY;
};
constexpr EnemyKind kEnemyKinds[3] = {
    {"enemy_att1.png", 0.468f, 0.1f},
    {"enemy2_att7.png", 0.583f, 0.0851f},
    {"enemy3_att1.png", 0.506f, 0.132f},
};

// Files are numbered from 1 but the list from 0: index 0 names the file with number 1, and index 2
// the one with number 3.
std::vector<std::string> chunkList(const char* prefix, int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(StringUtils::format("%s%d.tmx", prefix, i));
    return names;
}

// The lists are static and built on the first call, so init may keep a pointer to one for the
// whole run. The type is not checked here; it must be 0 to 2, which GameScene's stage % 3 gives.
const std::vector<std::string>& chunkNamesOfType(int stageType) {
    static const std::vector<std::string> kLists[3] = {chunkList("s_", 21), chunkList("a_", 22), chunkList("", 25)};
    return kLists[stageType];
}

}  // namespace

// Builds background, play layer and menu in that order, each only if the one before it succeeded,
// and attaches them to the scene once all three exist. Returns null for a stage outside 0 to
// kStageCount - 1 or when a layer fails, so callers must test the result.
Scene* GamePlayScene::GameScene(int stage) {
    log("Enter GamePlayScene::GameScene begin");
    if (stage < 0 || stage >= GamePreferences::kStageCount) {
        log("GamePlayScene::GameScene: no stage %d", stage);
        return nullptr;
    }
    Scene* scene = Scene::create();
    if (!scene) return nullptr;

    auto* background = new (std::nothrow) GamePlayBackgroundLayer();
    if (!background) return nullptr;
    // The type goes in before init. Stage 4, for example, gives 4 % 3 = 1, the same type the play
    // layer uses for its chunk list.
    background->setBackgroundType(stage % 3);
    const bool backgroundBuilt = background->init();
    // Handed to the pool whether init succeeded or not, so no path below has to delete it.
    background->autorelease();
    auto* play = backgroundBuilt ? new (std::nothrow) GamePlayScene() : nullptr;
    bool playBuilt = false;
    if (play) {
        // init reads both fields to choose the chunk list, the task and its counter, so they must
        // be set between the constructor and init.
        play->_stageType = stage % 3;
        play->_stage = stage;
        playBuilt = play->init();
        play->autorelease();
    }
    GamePlayMenuLayer* menu = playBuilt ? GamePlayMenuLayer::create() : nullptr;
    if (!menu) {
        // Names the earliest step that failed, since the later ones were then never tried. A play
        // layer that could not be allocated is reported like one whose init failed.
        const char* failed = "the menu layer";
        if (!backgroundBuilt)
            failed = "the background";
        else if (!playBuilt)
            failed = "the play layer";
        log("GamePlayScene::GameScene: %s of stage %d failed to load", failed, stage);
        // What the layers started (the hero's and the pet's animations, the schedules) holds them:
        // it stops, so that they go with the pool.
        background->cleanup();
        if (play) play->cleanup();
        return nullptr;
    }
    // The two layers learn of each other only here, after both have been initialised, so neither
    // init can count on the other layer.
    background->_playLayer = play;
    scene->addChild(background, 0);
    scene->addChild(play, 0);
    scene->addChild(menu, 0);
    play->_backgroundLayer = background;
    log("Enter GamePlayScene::GameScene end");
    return scene;
}

// Gives back the references taken in init and buildHud. Either pointer may still be null when init
// stopped early.
GamePlayScene::~GamePlayScene() {
    if (_chunks) _chunks->release();
    if (_coinBatch) _coinBatch->release();
}

// Sets the run up in dependent steps: the stage's lists and flags, the art, the player, the first
// chunks, then the HUD. A false return can leave schedules running, which GameScene ends with
// cleanup.
bool GamePlayScene::init() {
    if (!Layer::init()) return false;
    _guidePhase = 0;
    _dropItem = nullptr;
    _userDefault = UserDefault::getInstance();
    _guide = _userDefault->getBoolForKey(GamePreferences::kIsGuide, true);
    // Cleared as soon as it is read, so the guided run is used up by starting it, not by finishing
    // it.
    if (_guide) _userDefault->setBoolForKey(GamePreferences::kIsGuide, false);

    _chunkNames = &chunkNamesOfType(_stageType);
    _chunkCount = static_cast<int>(_chunkNames->size());
    _warningLayer = Node::create();
    addChild(_warningLayer, 500);
    _scrolling = true;
    // Every run starts with a hurt flash, during which nothing hurts.
    _hurtFlash = true;
    _runOver = _autoRun = _taskMet = false;
    _taskTarget = kTasks[_stage].target;
    // The result board's slide also depends on the speed at the run's end: if it is still 7,
    // showResult places the board 10 * 7 * 7 = 490 to the right, and steps of 0.05 bring it to
    // rest in about 140 frames.
    _speed = 7.0f;
    _frameCount = _flashFrames = _shakeFrames = _clearStep = 0;
    _lastChunk = nullptr;
    // The art comes before anything that looks up frames by name, such as the enemies of the first
    // chunks and the power indicator.
    if (!loadArt()) return false;

    setTag(kTag);
    setTouchMode(TOUCH_MODE_ALL_AT_ONCE);
    setTouchEnabled(true);
    _chunks = ArrayObject::create();
    if (!_chunks) return false;
    // Held until the destructor, because addMapChunk adds to it throughout the run.
    _chunks->retain();

    schedule(static_cast<ScheduleSelector>(&GamePlayScene::bumpWhileBig), 0.2f);
    scheduleUpdate();
    schedule(static_cast<ScheduleSelector>(&GamePlayScene::idleTick), 1.0f / 60);

    _player = PlayerSprite::create();
    if (!_player) {
        log("GamePlayScene::init: the player failed to load");
        return false;
    }
    addChild(_player);
    // The player brings its pet along; it is either shown or given up here. This has to be settled
    // before buildHud, which hangs the coin batch on the pet if there is one.
    if (_userDefault->getBoolForKey(GamePreferences::kIsPetHava, false)) {
        addChild(_player->_pet);
    } else {
        _player->releasePet();
    }

    PlayerSprite* p = _player;
    // The order must match the task types: type 1 takes counters[0], the jewels, and type 4 takes
    // counters[3], the kills of kind 52. The pointer kept leads into the player, so it is good
    // only while that player exists.
    int* const counters[6] = {&p->_jewels, &p->_distance, &p->_kills, &p->_killsKind52, &p->_killsKind50, &p->_killsKind51};
    _taskCounter = counters[kTasks[_stage].type - 1];

    // A run opens with the plain first chunk twice, side by side. _lastChunk is still null
    // afterwards only if neither could be loaded.
    addMapChunk(0);
    addMapChunk(0);
    if (!_lastChunk) {
        log("GamePlayScene::init: the first chunk %s failed to load", (*_chunkNames)[0].c_str());
        return false;
    }
    return buildHud();
}

bool GamePlayScene::loadArt() {
    for (const char* sheet : {"revive.plist", "eat.plist", "fire.plist", "root.plist", "jump_light.plist",
                              "enemy_att.plist", "enemy2_att.plist", "enemy3_att.plist", "power.plist",
                              "load_new.plist", "bigLoad.plist", "firework.plist"})
        GameArt::addSheet(sheet);
    struct Cut {
        const char* picture;
        Rect rect;
    };
    // Later cuts of the same name replace earlier ones.
    const Cut cuts[] = {{"enemy1_hurt1.png", Rect(0, 0, 59, 91)}, {"enemy1_hurt2.png", Rect(0, 0, 92, 51)},
                        {"enemy2_hurt2.png", Rect(0, 0, 88, 62)}, {"enemy2_hurt2.png", Rect(0, 0, 66, 91)},
                        {"enemy3_hurt2.png", Rect(0, 0, 65, 102)}, {"enemy3_hurt2.png", Rect(0, 0, 67, 35)},
                        {"enemy3_hurt2.png", Rect(0, 0, 79, 56)}};
    bool complete = true;
    // The cut stands left of && so that it is made even after an earlier one failed; the other way
    // round, the first failure would skip the rest.
    for (const Cut& cut : cuts) complete = GameArt::cutFrame(cut.picture, cut.rect, cut.picture) && complete;
    for (int i = 0; i < 3; ++i)
        complete = GameArt::cutFrame("coin.png", Rect(32.0f * i, 0, 32, 32), StringUtils::format("coin%d.png", i + 1)) &&
                   complete;
    return complete;
}

Sprite* GamePlayScene::addHudSprite(const char* picture, const Vec2& position, int z) {
    Sprite* sprite = GameArt::spriteFromFile(picture);
    if (!sprite) return nullptr;
    sprite->setPosition(position);
    addChild(sprite, z);
    return sprite;
}

// Needs the player and its pet settled. The hurt overlay, the touch buttons, the coin batch and
// the power bar's frame may be missing without stopping the build; the task board, bars,
// indicator, hearts and jewel label may not.
bool GamePlayScene::buildHud() {
    _hurtOverlay = addHudSprite("hurt.png", Vec2::ZERO, 11);
    if (_hurtOverlay) {
        _hurtOverlay->setAnchorPoint(Vec2::ZERO);
        _hurtOverlay->setOpacity(0);
    }
    // The flying jewels' batch lives on the pet; the layer keeps a reference of its own, since the
    // pet may be gone (or never there).
    _coinBatch = SpriteBatchNode::create("coin.png", 29);
    if (_coinBatch) {
        _coinBatch->retain();
        _coinBatch->setPosition(Vec2::ZERO);
        if (_player->_pet) _player->_pet->addChild(_coinBatch, 50);
    }
    _attackButton = addHudSprite("attMenu.png", Vec2(100, 75));
    _attackButtonPressed = addHudSprite("attMenuLock.png", Vec2(100, 75));
    _jumpButton = addHudSprite("jumpMenu.png", Vec2(700, 75));
    _jumpButtonPressed = addHudSprite("jumpMenuLock.png", Vec2(700, 75));
    if (_attackButtonPressed) _attackButtonPressed->setVisible(false);
    if (_jumpButtonPressed) _jumpButtonPressed->setVisible(false);
    if (!buildTaskBoard()) return false;
    if (Sprite* frame = addHudSprite("power_bar.png", Vec2(296, 50))) frame->setAnchorPoint(Vec2::ZERO);
    _hazardLayer = Node::create();
    addChild(_hazardLayer, 50);
    launchFireHazard();
    if (!buildBars()) return false;
    Sprite* indicator = createPowerIndicator();
    if (!indicator) return false;
    indicator->setPosition(319, 80);
    indicator->setVisible(false);
    addChild(indicator, 50, kPowerIndicatorTag);
    // The hearts stand at x 245, 295 and 345 and carry consecutive tags, so each can be found by
    // its number.
    for (int i = 0; i < 3; ++i) {
        Sprite* heart = GameArt::spriteFromFile("blood.png");
        if (!heart) return false;
        heart->setPosition(245.0f + 50.0f * i, 430);
        addChild(heart, 50, kFirstHeartTag + i);
    }
    _jewelLabel = LabelAtlas::create("1", "runNum.png", 16, 20, '0');
    if (!_jewelLabel) {
        log("GamePlayScene::buildHud: no picture runNum.png");
        return false;
    }
    _jewelLabel->setAnchorPoint(Vec2(0, 0.5f));
    _jewelLabel->setPosition(108, 405);
    // Hidden, yet still required: the menu layer's showResult copies its text to the result board.
    _jewelLabel->setVisible(false);
    addChild(_jewelLabel, 50);
    return true;
}

// Both bars start empty. The power bar's percentage also steers streamNextChunk, and the cooldown
// lies at the same spot as the attack button.
bool GamePlayScene::buildBars() {
    _powerBar = ProgressTimer::create(GameArt::spriteFromFile("power_progress.png"));
    _attackCooldown = ProgressTimer::create(GameArt::spriteFromFile("CD.png"));
    if (!_powerBar || !_attackCooldown) return false;
    _powerBar->setAnchorPoint(Vec2::ZERO);
    _powerBar->setPosition(295, 50);
    _powerBar->setType(ProgressTimer::Type::BAR);
    _powerBar->setMidpoint(Vec2::ZERO);
    _powerBar->setBarChangeRate(Vec2(1, 0));
    _powerBar->setPercentage(0);
    addChild(_powerBar, 50);
    _attackCooldown->setPosition(100, 75);
    _attackCooldown->setType(ProgressTimer::Type::RADIAL);
    _attackCooldown->setPercentage(0);
    addChild(_attackCooldown, 50);
    return true;
}

// The icon and the marker are children of the board, so their positions count from the board and
// they move with it. The marker pulses in a cycle of 0.6 seconds.
bool GamePlayScene::buildTaskBoard() {
    _taskBoard = addHudSprite("taskBoardInGame.png", Vec2(10, 438));
    const Task& task = kTasks[_stage];
    _taskTypeIcon = GameArt::spriteFromFile(StringUtils::format("taskType%d.png", task.type));
    _taskMarker = GameArt::spriteFromFile("taskIndex.png");
    if (!_taskBoard || !_taskTypeIcon || !_taskMarker) return false;
    _taskBoard->setAnchorPoint(Vec2(0, 0.5f));
    _taskTypeIcon->setPosition(100, 40);
    _taskBoard->addChild(_taskTypeIcon);
    _taskMarker->setPosition(39, 15);
    _taskBoard->addChild(_taskMarker);
    _taskMarker->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.4f, 1.2f), ScaleTo::create(0.2f, 1.0f))));
    return true;
}

// The sprite is returned without a parent, so the caller must place and add it. Without its
// animation it stays a still picture.
Sprite* GamePlayScene::createPowerIndicator() {
    Sprite* indicator = GameArt::spriteFromFrame("power1.png");
    if (!indicator) return nullptr;
    if (Animate* glow = GameArt::animate("power%d.png", 1, 7, 0.07f)) {
        RepeatForever* loop = RepeatForever::create(glow);
        loop->setTag(8);
        indicator->runAction(loop);
    }
    return indicator;
}

void GamePlayScene::idleTick(float /*delta*/) {}

// ---- Chunks ----

void GamePlayScene::streamNextChunk() {
    // Starts from a random chunk, then lets each later rule override the earlier ones. A power-up
    // with its timer at 1 to 149 therefore wins over the guide, and the guide over the automatic
    // run and a flight with under 20 percent power.
    int index = GameRandom::next() % _chunkCount;
    if (_flying && _powerBar && _powerBar->getPercentage() < 20) index = 0;
    if (_autoRun) index = 0;
    // The guide's phases 2 and 4 get the third chunk of the list, its other phases the first.
    if (_guide) index = _guidePhase == 2 || _guidePhase == 4 ? 2 : 0;
    if (_player->_powerUpTimer >= 1 && _player->_powerUpTimer <= 149) index = 0;
    addMapChunk(index);
}

// Appends a chunk to the right end of the map and fills it with enemies. An index out of range or
// a chunk that fails to load changes nothing, so the next one joins the last that did load.
void GamePlayScene::addMapChunk(int index) {
    if (index < 0 || index >= _chunkCount) return;
    const std::string& name = (*_chunkNames)[static_cast<size_t>(index)];
    TMXTiledMap* chunk = TMXTiledMap::create(name);
    if (!chunk) {
        log("GamePlayScene::addMapChunk: the chunk %s failed to load", name.c_str());
        return;
    }
    chunk->setAnchorPoint(Vec2::ZERO);
    // Placed from the last chunk's current position, not from a running total, so the seam stays
    // closed however far the map has scrolled.
    chunk->setPosition(_lastChunk ? _lastChunk->getPositionX() + kChunkWidth : 0.0f, 0.0f);
    _lastChunk = chunk;
    addChild(chunk, 0, kChunkTag);
    _chunks->addObject(chunk);
    TMXObjectGroup* enemies = chunk->getObjectGroup("enemy");
    if (!enemies) return;
    for (const Value& object : enemies->getObjects()) {
        if (object.getType() != Value::Type::MAP) continue;
        const ValueMap& fields = object.asValueMap();
        const auto x = fields.find("x");
        const auto y = fields.find("y");
        const int kind = GameRandom::next() % 3 + kFirstEnemyKind;
        if (x == fields.end() || y == fields.end()) continue;
        // Enemies are children of the chunk, so the map's coordinates apply as they are and the
        // enemies scroll with it. The kind, drawn at random and not read from the map, becomes the
        // tag.
        if (Sprite* enemy = createEnemy(x->second.asInt(), y->second.asInt(), kind)) chunk->addChild(enemy, 50, kind);
    }
}

// The kind must be one of the three from kFirstEnemyKind on, as it indexes the table unchecked.
// The sprite has no parent yet.
Sprite* GamePlayScene::createEnemy(int x, int y, int kind) {
    const EnemyKind& k = kEnemyKinds[kind - kFirstEnemyKind];
    Sprite* enemy = GameArt::spriteFromFrame(k.firstFrame);
    if (!enemy) return nullptr;
    enemy->setAnchorPoint(Vec2(k.anchorX, k.anchorY));
    enemy->setLocalZOrder(50);
    enemy->setPosition(static_cast<float>(x), static_cast<float>(y));
    enemy->setTag(kind);
    return enemy;
}

// Returns 0 for a missing chunk, a missing layer or a tile outside it, so callers can pass
// tileCoordinate's result, even its row -1, without checking it first.
unsigned GamePlayScene::getLayerTileGID(TMXTiledMap* chunk, const char* layerName, const Vec2& tile) {
    TMXLayer* layer = chunk ? chunk->getLayer(layerName) : nullptr;
    if (!layer || tile.x < 0 || tile.y < 0 || tile.x >= layer->getLayerSize().width ||
        tile.y >= layer->getLayerSize().height)
        return 0;
    return layer->getTileGIDAt(tile);
}

Vec2 GamePlayScene::tileCoordinate(const TMXTiledMap* chunk, const Vec2& position) {
    const int dx = static_cast<int>(position.x) - static_cast<int>(chunk->getPositionX());
    const int dy = static_cast<int>(position.y) - static_cast<int>(chunk->getPositionY());
    // Rows count from the top, with row 14 at the bottom: a point 100 above the chunk's base gives
    // 14 - 100 / 32 = 14 - 3 = 11. Division drops the fraction towards zero, so 1 to 31 below the
    // base still counts as row 14. From 32 below, or from 480 up, the row is -1.
    int row = 14 - dy / 32;
    if (dy <= -32 || row < 0) row = -1;
    return Vec2(static_cast<float>(dx / 32), static_cast<float>(row));
}

// Finds the chunk over a horizontal position, or null where there is none.
TMXTiledMap* GamePlayScene::chunkAt(float x) const {
    const int px = static_cast<int>(x);
    for (Node* child : getChildren()) {
        if (child->getTag() != kChunkTag) continue;
        const float cx = child->getPositionX();
        // The left edge belongs to the chunk and the right edge does not, so a point on the seam
        // falls in the right-hand chunk alone.
        if (cx <= static_cast<float>(px) && static_cast<float>(px) < cx + kChunkWidth)
            return dynamic_cast<TMXTiledMap*>(child);
    }
    return nullptr;
}

#pragma once

#include <string>
#include <vector>

#include "GameAnswer.h"
#include "ember/core/Rect.h"
#include "ember/core/Vec2.h"
#include "ember/scene/Layer.h"

namespace ember {
class ActionInterval;
class ArrayObject;
class LabelAtlas;
class Node;
class ProgressTimer;
class Scene;
class Sprite;
class SpriteBatchNode;
class TMXTiledMap;
class Touch;
class UserDefault;
}  // namespace ember

class GamePlayBackgroundLayer;
class GamePlayMenuLayer;
class PlayerSprite;

// The play layer of the running game (a layer, despite its name): the hero, the stream of map chunks
// scrolling in from the right with the enemies standing on them, the HUD, and the per-frame rules of
// a run. Every rate is applied once per update call, whatever its time step.
class GamePlayScene : public ember::Layer {
public:
    static constexpr int kTag = 2;
    static constexpr int kChunkTag = 5;
    static constexpr int kPowerIndicatorTag = 25;
    static constexpr int kFirstHeartTag = 100;
    static constexpr int kPowerUpBoardTag = 520;
    static constexpr int kHeartBeatTag = 1;
    static constexpr int kEnemyAttackTag = 17;
    static constexpr int kFirstEnemyKind = 50;
    static constexpr int kShieldItemTag = 1;
    static constexpr int kHeartItemTag = 2;
    static constexpr int kChunkWidth = 800;

    // The scene of a stage (0 to 23): background, play layer and menu layer. Null, with a log line
    // naming what failed, when the stage does not exist or a layer cannot be built.
    static ember::Scene* GameScene(int stage);

    // Two-phase: the scene factory sets the stage before the initialiser runs.
    GamePlayScene() = default;
    ~GamePlayScene() override;

    bool init() override;
    // Entering again (after a pushed scene is popped) resumes the nodes; a panel's hold stays.
    void onEnter() override;

    // Restart, next or return was pressed: the run's rules stop for good (no more deaths, pickups,
    // rewards or store writes) and its world holds still while the scene fades out.
    void leaveRun();
    // Whether the layer takes a touch now: not once the run is over or left, nor
    // while the pause board, the revive panel, the revive offer or the exit question holds the run.
    // A lesson takes the tap it teaches.
    bool takesTouch();

    // Chunk streaming.
    void streamNextChunk();
    void addMapChunk(int index);
    ember::Sprite* createEnemy(int x, int y, int kind);
    static unsigned getLayerTileGID(ember::TMXTiledMap* chunk, const char* layerName, const ember::Vec2& tile);
    // The tile under a position inside a chunk: (column, row), row 0 at the top; row -1 means no tile.
    static ember::Vec2 tileCoordinate(const ember::TMXTiledMap* chunk, const ember::Vec2& position);
    // The first chunk whose 800 points hold the x, or null.
    ember::TMXTiledMap* chunkAt(float x) const;
    void idleTick(float delta);

    // The frame.
    void update(float delta) override;
    void scrollMap();
    void checkTileCollisions();
    void collectJewels(int column, int row, ember::TMXTiledMap* chunk);
    void attractJewels();
    // True while the player is airborne.
    bool checkGround(int y, int column, int row, ember::TMXTiledMap* chunk);
    ember::Vec2 getNeighbourTiles(int index, int column, int row) const;
    void showPowerUpBoard(ember::TMXTiledMap* chunk);
    void showBigLanding(ember::TMXTiledMap* chunk);
    ember::ActionInterval* createEatAnimate();
    ember::ActionInterval* createLandingAnimate();
    void removeFromCoinBatch(ember::Node* node);
    void onStageClearStep();
    void bumpWhileBig(float delta);

    // Touches, the player's moves, enemies, items and hazards.
    void onTouchesBegan(const std::vector<ember::Touch*>& touches, ember::Event* event) override;
    void onTouchesEnded(const std::vector<ember::Touch*>& touches, ember::Event* event) override;
    void attack();
    void jump();
    ember::ActionInterval* createJumpLightAnimate();
    ember::ActionInterval* createEnemyAttackAction(int kind);
    void onEnemyAttack(ember::Node* enemy);
    void launchFireHazard();
    void checkObstacles(int column, int row, ember::TMXTiledMap* chunk);
    void removeFlyingItem(ember::Node* item);
    void fadeOutEnemies();
    ember::Sprite* createPowerIndicator();

    // A hit from an enemy, a wall or a fire (which plays its sound once and never hits in flight).
    void hurtPlayer(bool byFire);

    // Death: the last heart lost or a fall off the map. The pet's free revive (once per stage
    // entry), else the paid revive panel.
    void playerDied();
    void showRevivePanel();
    void onBuyRevive(ember::Ref* sender);
    void revivePlayer();
    void onCloseRevivePanel(ember::Ref* sender);
    // The end of a run that was not saved; the picture of the fallen hero is left on the parent.
    void endRun(ember::Node* parent);
    void playReviveAnimation();
    // Three hearts again, back on the running row, running on its own while the revive plays.
    void raiseHero();
    // Called by the menu layer's revive offer.
    void reviveWithBolus();
    void onReviveAnimationDone(ember::Node* node);
    void playAddLifeSound();
    // The end of a run: once only, the guide ends and the result board shows the win or the loss.
    void finishRun(bool win);
    // The guided run is over: its lesson picture, if one is shown, goes and the game runs on.
    void endGuide();
    // Whether the task's counter has reached its target; when it has, "taskIndex" is written.
    bool checkTaskDone();
    // The play layer, the background and the player, held while a panel is up.
    void pauseGameNodes();
    void resumeGameNodes();
    // The play layer alone, held while the menu layer's revive offer is up.
    void holdForReviveOffer();
    void releaseReviveOffer();

    // The enemy passes of the frame: attacks start as enemies come near, then the kills.
    void approachEnemies();
    void killEnemies();
    // After a kill: now and then a shield or a heart flies by.
    void dropItem();

    bool isPlayerBig() const;
    GamePlayMenuLayer* findMenuLayer();

    int _shakeFrames = 0;
    GamePlayBackgroundLayer* _backgroundLayer = nullptr;
    ember::Sprite* _hurtOverlay = nullptr;
    ember::Sprite* _taskBoard = nullptr;
    ember::Sprite* _taskTypeIcon = nullptr;
    ember::Sprite* _taskDoneIcon = nullptr;
    ember::SpriteBatchNode* _coinBatch = nullptr;
    ember::ProgressTimer* _powerBar = nullptr;
    ember::ProgressTimer* _attackCooldown = nullptr;
    ember::TMXTiledMap* _lastChunk = nullptr;
    ember::ArrayObject* _chunks = nullptr;
    ember::Sprite* _reviveSprite = nullptr;
    ember::Sprite* _fire = nullptr;
    ember::Sprite* _fireWarning = nullptr;
    ember::Sprite* _attackButton = nullptr;
    ember::Sprite* _attackButtonPressed = nullptr;
    ember::Sprite* _jumpButton = nullptr;
    ember::Sprite* _jumpButtonPressed = nullptr;
    ember::Sprite* _taskMarker = nullptr;
    ember::Node* _hazardLayer = nullptr;
    ember::Node* _warningLayer = nullptr;
    int _frameCount = 0;
    int _flashFrames = 0;
    ember::Sprite* _dropItem = nullptr;
    GamePlayMenuLayer* _menuLayer = nullptr;
    ember::UserDefault* _userDefault = nullptr;
    int _clearStep = 0;
    ember::Node* _revivePanel = nullptr;
    bool _revivePanelShown = false;
    bool _attacking = false;
    bool _flying = false;
    ember::LabelAtlas* _jewelLabel = nullptr;
    float _speed = 7.0f;
    PlayerSprite* _player = nullptr;
    bool _taskMet = false;
    const std::vector<std::string>* _chunkNames = nullptr;
    int _chunkCount = 0;
    bool _guide = false;
    int _guidePhase = 0;
    int _stageType = 0;
    int _stage = 0;
    bool _runOver = false;
    bool _hurtFlash = false;
    bool _scrolling = false;
    bool _autoRun = false;
    int _taskTarget = 0;
    int* _taskCounter = nullptr;
    bool _leaving = false;

private:
    bool loadArt();
    bool buildHud();
    bool buildTaskBoard();
    // The energy bar and the attack's cooldown.
    bool buildBars();
    ember::Sprite* addHudSprite(const char* picture, const ember::Vec2& position, int z = 50);

    void updateGrowth();
    void updateGuide();
    void updateTask();
    void updateHearts();
    void updateShake();
    void updateEnergyBar();
    void updateHurtFlash();
    void killEnemy(ember::Sprite* enemy, ember::TMXTiledMap* chunk, bool strongContact);
    void pickUpItem();
    // The ground height of a "hinder" or "root" tile, false when it has none (no tile or rootY -1).
    bool tileSurface(ember::TMXTiledMap* chunk, const char* layerName, int column, int row, int* surface) const;
    bool isWallTile(ember::TMXTiledMap* chunk, const char* layerName, int column, int row) const;
    int tileProperty(ember::TMXTiledMap* chunk, unsigned gid, const char* name) const;
    void landOn(ember::TMXTiledMap* chunk, int surface, const ember::Vec2& dustOffset, bool soundAlways);
    void bumpOnLanding();
    // The revive's frames, after which the hero is back.
    void startReviveSprite();
    void clearHazards();
    void addEffect(ember::TMXTiledMap* chunk, ember::ActionInterval* animation, const ember::Vec2& anchor,
                   const ember::Vec2& position, int z);

    // What holds the game: the nodes while the revive panel is up or the run is left, the layer
    // while the revive offer is up.
    bool _nodesHeld = false;
    bool _layerHeld = false;
    // The revive panel answers once: bought (paid, the run goes on) or closed (the run ends).
    GameAnswer _reviveAnswer;
};

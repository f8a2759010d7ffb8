#pragma once

#include "GameAnswer.h"
#include "ember/core/EventKeyboard.h"
#include "ember/scene/Layer.h"

namespace ember {
class LabelAtlas;
class Menu;
class MenuItem;
class MenuItemImage;
class ProgressTimer;
class Scene;
class Sprite;
class SpriteBatchNode;
class UserDefault;
}  // namespace ember

class GameMoreMoneyLayer;
class GamePlayScene;

// The top layer of the play scene: the in-game buttons with their item counts, the tutorial pictures
// of the guided run, the pause and result boards, the revive offer, the coin panel and the toasts.
// The play layer finds it by its tag. Its frame slides the result board in once the run is over and
// runs the revive offer's countdown.
class GamePlayMenuLayer : public ember::Layer {
public:
    static constexpr int kTag = 4;
    static constexpr int kHudMenuTag = 1;
    static constexpr int kPauseBoardTag = 2;
    static constexpr int kResultBoardTag = 3;
    static constexpr int kTutorialPictureCount = 5;
    static constexpr int kFireworks = 20;
    // The exit question is drawn over every other board and panel of the layer.
    static constexpr int kExitToastZ = 2000;

    static GamePlayMenuLayer* create();

    bool init() override;
    void update(float delta) override;
    void onKeyReleased(ember::EventKeyboard::KeyCode keyCode, ember::Event* event) override;

    // Called by the play layer.
    void showResult(bool win);
    // Shows the tutorial picture of the play layer's guide phase (phase 1 shows the first).
    void showTutorialPicture();
    // Whether the tutorial picture of the phase (1 to 5) is shown.
    bool isTutorialPictureShown(int phase) const;
    // The lesson shown (1 to 5), or 0.
    int shownLesson() const;
    void hideTutorialPicture(int phase);
    bool isPauseBoardShown() const;
    void showNotEnoughMoneyToast();
    // Shows the revive offer with a full timer, building it first when the layer has none; false
    // when it cannot be built.
    bool showReviveOffer();
    // The pause, shop, power-up and shield buttons, switched off while the revive panel is up.
    void setGameButtonsEnabled(bool enabled);

    // Button handlers.
    void onUsePowerUp(ember::Ref* sender);
    void onUseShield(ember::Ref* sender);
    void onPause(ember::Ref* sender);
    void openShop(ember::Ref* sender);
    void onReviveWithBolus(ember::Ref* sender);
    void onTutorialTap(ember::Ref* sender);
    void onReturnToTitle(ember::Ref* sender);
    // The restart buttons and the next button (the sender tells them apart).
    void onRestart(ember::Ref* sender);
    void onShare(ember::Ref* sender);
    void onNotEnoughMoneyChoice(bool accept, ember::Ref* sender = nullptr);
    void onExitGame(ember::Ref* sender);
    void onCloseExitToast(ember::Ref* sender);
    void pauseGame();
    void spawnFirework(float delta);

    // The play layer of the same scene, or null.
    GamePlayScene* getPlayLayer() const;
    // Whether the result board has come to rest (its stars and fireworks come then).
    bool isResultAtRest() const { return _resultAtRest; }

    ember::SpriteBatchNode* _fireworkBatch = nullptr;
    bool _win = false;
    ember::LabelAtlas* _resultLabel = nullptr;
    ember::Node* _resultBoard = nullptr;
    ember::MenuItemImage* _shareButton = nullptr;
    ember::MenuItemImage* _restartButton = nullptr;
    ember::MenuItemImage* _nextButton = nullptr;
    ember::MenuItemImage* _tutorialPictures[kTutorialPictureCount] = {};
    ember::UserDefault* _userDefault = nullptr;
    ember::Menu* _hudMenu = nullptr;
    ember::MenuItemImage* _reviveOffer = nullptr;
    ember::MenuItemImage* _powerUpButton = nullptr;
    ember::Sprite* _stars[3] = {};
    ember::MenuItemImage* _shieldButton = nullptr;
    ember::ProgressTimer* _reviveOfferTimer = nullptr;
    GameMoreMoneyLayer* _coinPanel = nullptr;
    ember::Sprite* _resultPicture = nullptr;
    ember::MenuItemImage* _shopButton = nullptr;
    ember::LabelAtlas* _bolusLabel = nullptr;
    ember::LabelAtlas* _defenseLabel = nullptr;
    ember::Node* _exitToast = nullptr;
    ember::Node* _moneyToast = nullptr;
    bool _exitToastShown = false;
    int _countedBonus = 0;
    int _bonus = 0;
    int _resultJewels = 0;
    float _slideSpeed = 7.0f;
    int _fireworksLeft = kFireworks;
    ember::MenuItemImage* _pauseButton = nullptr;

protected:
    GamePlayMenuLayer() = default;

    // The layer's own sound effect function.
    void playEffect(const char* file);

private:
    bool buildHudButtons();
    bool buildReviveOffer();
    bool buildTutorialPictures();
    bool buildPauseBoard();
    bool buildResultBoard();
    bool buildMoneyToast();
    bool buildCoinPanel();
    void buildExitToast();
    // For the back key: closes the board that is up where it can be closed; true when one is up.
    bool closeBoardForBackKey();
    // Leaves the run for the scene given, with a fade; every board of the layer has answered.
    void leave(ember::Scene* next);
    // Whether a button may act as far as the boards that leave the run go (the pause board, the
    // result board): a button on neither may, one on either only while that board waits.
    bool leavingBoardLets(ember::Ref* sender);

    // The board's frame once the run is over: the slide, then the stars, fireworks and count-up.
    void updateResultBoard(GamePlayScene* play);
    void bringResultToRest(GamePlayScene* play);
    void updateReviveOffer(GamePlayScene* play);
    // The offer taken or run out: it goes, its answer with it, and the game's buttons and the play
    // layer come back.
    void takeDownReviveOffer(GamePlayScene* play);
    // An item count of the store, never shown below 0.
    void showCount(ember::LabelAtlas* label, const char* key);
    bool isGuided() const;

    bool _resultAtRest = false;
    bool _fireworksScheduled = false;

    // The in-game buttons answer nothing, but act only while the run's scene is on top: a shop
    // pushed by one of them in a frame leaves the others of that frame without effect. They are
    // done once the run is over or left.
    GameAnswer _hudAnswer;
    // The answers of the layer's boards: the pause board (continue, restart, return), the result
    // board (restart, next, return), the revive offer (taken or run out), the not-enough-money
    // toast and the exit question (either button).
    GameAnswer _pauseAnswer;
    GameAnswer _resultAnswer;
    GameAnswer _reviveOfferAnswer;
    GameAnswer _moneyToastAnswer;
    GameAnswer _exitAnswer;
};

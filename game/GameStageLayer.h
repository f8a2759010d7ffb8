#pragma once

#include "GameAnswer.h"
#include "ember/scene/Layer.h"

namespace ember {
class Menu;
class MenuItemImage;
class Sprite;
class TMXTiledMap;
class UserDefault;
}  // namespace ember

class GameStartScene;

// The stage map of the title scene: one button per stage over the map "choose.tmx", a pulsing task
// board with the selected stage's task, and the return, start and shop buttons. It offers the daily
// gift once per day of the year. It waits off-screen on the right until the title slides it in.
class GameStageLayer : public ember::Layer {
public:
    static constexpr int kTag = 159;
    static constexpr int kStageCount = 24;
    static constexpr float kHiddenX = 800;
    static constexpr float kAbove = 500;
    // The exit question is drawn over the daily gift and its mask.
    static constexpr int kExitToastZ = 2000;

    static GameStageLayer* create();

    bool init() override;

    void showStageChooser();
    void onStageSelected(ember::Ref* sender);
    // The start button: enters the selected stage, or grants the second stage's gift first.
    void choose(ember::Ref* sender);
    void onReturn(ember::Ref* sender);
    void onShop(ember::Ref* sender);
    void onTakeDailyGift(ember::Ref* sender);
    void onCloseDailyGift(ember::Ref* sender);
    void onKeyReleased(ember::EventKeyboard::KeyCode keyCode, ember::Event* event) override;
    void onExitGame(ember::Ref* sender);
    void onCloseExitToast(ember::Ref* sender);

    // Today's day of the year (0 to 365) in local time.
    static int dayOfYear();
    // The day taken when the chooser was last opened.
    static int getToday();

    // The title scene holding this layer, or null.
    GameStartScene* getStartScene() const;

    ember::UserDefault* _userDefault = nullptr;
    ember::TMXTiledMap* _stageMap = nullptr;
    ember::Menu* _stageMenu = nullptr;
    ember::Sprite* _taskBoard = nullptr;
    ember::Sprite* _taskPicture = nullptr;
    bool _exitToastShown = false;
    ember::Node* _exitToast = nullptr;
    ember::Node* _giftPanel = nullptr;
    ember::MenuItemImage* _startButton = nullptr;
    ember::MenuItemImage* _shopButton = nullptr;
    ember::Sprite* _giftMask = nullptr;
    ember::MenuItemImage* _returnButton = nullptr;
    int _selectedStage = 0;
    ember::MenuItemImage* _stageButtons[kStageCount] = {};

protected:
    GameStageLayer() = default;

    // The chooser's own click.
    void playClickSound();
    // Puts the task picture of the stage (1 to 24) on the task board.
    void showTaskPicture(int stage);
    // Ends the gift's offer, its answer taken: panel out, buttons back, mask away.
    void closeDailyGift();
    // The daily gift is offered and not yet taken or closed.
    bool isGiftUp() const;

private:
    bool buildButtons();
    void offerDailyGift();
    // Today's gift, once a day; the gift's take button only.
    void grantDailyGift();

    // The chooser answers by its return or by entering a stage; the gift panel by taking or
    // closing; the exit question by either of its buttons.
    GameAnswer _chooserAnswer;
    GameAnswer _giftAnswer;
    GameAnswer _exitAnswer;
};

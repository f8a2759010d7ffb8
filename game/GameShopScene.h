#pragma once

#include "GameAnswer.h"
#include "ember/scene/Layer.h"

namespace ember {
class LabelAtlas;
class Menu;
class MenuItemImage;
class Scene;
class Sprite;
class UserDefault;
}  // namespace ember

class GameMoreMoneyLayer;

// The shop, a layer in a scene of its own that the stage chooser and the play menu layer push and its
// return button pops: the treasure box, the power-up "bolus", the shield "defense" and the pet for
// coins, the counters of what is owned, and the coin panel.
class GameShopScene : public ember::Layer {
public:
    static constexpr int kTag = 1001;
    static constexpr int kItemCount = 4;
    static constexpr int kBoxItem = 0;
    static constexpr int kBolusItem = 1;
    static constexpr int kDefenseItem = 2;
    static constexpr int kPetItem = 3;
    static constexpr int kPrices[kItemCount] = {10000, 10000, 10000, 200000};
    static constexpr int kBoxOutcomeCount = 5;
    static constexpr int kCoinPanelZ = 99;
    static constexpr int kItemDetailZ = 1000;

    // A new scene holding a new shop.
    static ember::Scene* createScene();
    static GameShopScene* create();

    bool init() override;
    void update(float delta) override;

    // The pet's owned state and the counters, applied every frame.
    void updatePetItem();
    void refreshCounters();

    void onReturn(ember::Ref* sender);
    void onMoreMoney(ember::Ref* sender);
    void onItemSelected(ember::Ref* sender);
    // The coin-pack, return and four buy buttons.
    void setButtonsEnabled(bool enabled);
    void showItemDetail(int index);
    void onCloseItemDetail(ember::Ref* sender);
    // The detail's buy button (the sender; none for the game's own call).
    void buyItem(int index, ember::Ref* sender = nullptr);
    void showNotEnoughMoneyToast();
    void onNotEnoughMoneyChoice(bool accept, ember::Ref* sender = nullptr);
    // The box bought: it opens for 2 s, then shows the prize of the outcome, which the purchase has
    // already stored.
    void openTreasureBox(int outcome);
    // The draw of a box's prize (the first box ever has its own).
    int rollBoxReward();
    // The prize stored: a power-up, a shield or coins.
    void grantBoxReward(int outcome);
    // The prize panel of the outcome, sliding in.
    void showBoxReward(int outcome);
    void onCloseBoxResult(ember::Ref* sender);

    // The box outcome of a draw from 0 to 99, after the first box.
    static int boxOutcomeForDraw(int draw);

    ember::LabelAtlas* _bolusLabel = nullptr;
    ember::LabelAtlas* _defenseLabel = nullptr;
    ember::LabelAtlas* _coinLabel = nullptr;
    ember::UserDefault* _userDefault = nullptr;
    ember::Sprite* _ownedMark = nullptr;
    ember::Node* _boxNode = nullptr;
    ember::Sprite* _boxSprite = nullptr;
    ember::Sprite* _boxLight = nullptr;
    ember::MenuItemImage* _resultSureButton = nullptr;
    ember::Node* _resultPanel = nullptr;
    ember::Menu* _resultMenu = nullptr;
    ember::Sprite* _prizePicture = nullptr;
    // The outcome of the box that opens, stored already but kept off the counters until it shows;
    // -1 with no box opening.
    int _prizeShownLater = -1;
    ember::Sprite* _resultBoard = nullptr;
    ember::Sprite* _highlight = nullptr;
    ember::Node* _itemDetail = nullptr;
    ember::Node* _moneyToast = nullptr;
    ember::MenuItemImage* _returnButton = nullptr;
    ember::MenuItemImage* _moreMoneyButton = nullptr;
    ember::MenuItemImage* _buyButtons[kItemCount] = {};
    GameMoreMoneyLayer* _coinPanel = nullptr;
    ember::Menu* _shopMenu = nullptr;

protected:
    GameShopScene() = default;

    // The shop's own sound effects.
    void playSoundEffect(const char* file);
    // The box animation or the prize panel is up, or the shop is leaving: its buttons do nothing.
    // A call without a sender is the game's own.
    bool isBlocked(ember::Ref* sender) const;

private:
    bool buildMenu();
    bool buildBoxAndResult();
    bool buildMoneyToast();

    // The shop answers by its return; the item detail by its buy or close; the toast by either
    // button; the box's prize by its sure button.
    GameAnswer _shopAnswer;
    GameAnswer _detailAnswer;
    GameAnswer _moneyToastAnswer;
    GameAnswer _prizeAnswer;
};

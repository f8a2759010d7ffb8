#pragma once

#include "ember/scene/Layer.h"

namespace ember {
class LabelAtlas;
class Menu;
class MenuItemImage;
class ProgressTimer;
class Sprite;
class SpriteBatchNode;
class UserDefault;
}  // namespace ember

class GameMoreMoneyLayer;
class GamePlayScene;

// The top layer of the play scene: the in-game buttons, the tutorial pictures of the guided run, the
// pause and result boards, the revive offer and the toasts. The play layer finds it by its tag.
class GamePlayMenuLayer : public ember::Layer {
public:
    static constexpr int kTag = 4;
    static constexpr int kHudMenuTag = 1;
    static constexpr int kPauseBoardTag = 2;
    static constexpr int kResultBoardTag = 3;
    static constexpr int kTutorialPictureCount = 5;

    static GamePlayMenuLayer* create();

    bool init() override;

    // Called by the play layer.
    void showResult(bool win);
    // Shows the tutorial picture of the play layer's guide phase (phase 1 shows the first).
    void showTutorialPicture();
    // Whether the tutorial picture of the phase (1 to 5) is shown.
    bool isTutorialPictureShown(int phase) const;
    void hideTutorialPicture(int phase);

    void onTutorialTap(ember::Ref* sender);

    // The play layer of the same scene, or null.
    GamePlayScene* getPlayLayer() const;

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
    int _fireworksLeft = 20;
    ember::MenuItemImage* _pauseButton = nullptr;

protected:
    GamePlayMenuLayer() = default;

    // The layer's own sound effect function.
    void playEffect(const char* file);
};

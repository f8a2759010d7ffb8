#pragma once

#include "GameAnswer.h"
#include "ember/scene/Layer.h"

namespace ember {
class Menu;
class MenuItemImage;
}  // namespace ember

class GameShopScene;

// The panel that hands out coin packs. The shop and the play menu layer each hold one as a child
// parked outside the screen on the right; their coin buttons slide it in, its close button out.
class GameMoreMoneyLayer : public ember::Layer {
public:
    static constexpr int kPackCount = 3;
    static constexpr int kPackCoins[kPackCount] = {25000, 60000, 100000};
    static constexpr float kHiddenX = 800;

    static GameMoreMoneyLayer* create();

    bool init() override;

    void showPanel();
    void onClose(ember::Ref* sender);
    void onPackChosen(ember::Ref* sender);
    // Adds the pack's coins at once (held in the int's range); the panel stays open.
    void grantCoinPack(int index);

    // The shop that holds the panel, or null when its parent is anything else (the play menu layer).
    GameShopScene* getShop() const;

    ember::Menu* _menu = nullptr;
    ember::MenuItemImage* _closeButton = nullptr;
    ember::MenuItemImage* _packButtons[kPackCount] = {};

protected:
    GameMoreMoneyLayer() = default;

    // The panel's own click.
    void playClickSound();

private:
    // The panel answers by its close button; its packs act while it is up.
    GameAnswer _answer;
};

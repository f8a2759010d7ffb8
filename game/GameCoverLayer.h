#pragma once

#include "GameAnswer.h"
#include "ember/scene/Layer.h"

namespace ember {
class Menu;
class MenuItemImage;
class Sprite;
class UserDefault;
}  // namespace ember

class GameStartScene;

// The title screen: background, the animated figure, the logo, and the start, info and settings
// buttons; settings swings out the music and sound switches. One toast serves as the info panel and,
// on the back key, as the exit question.
class GameCoverLayer : public ember::Layer {
public:
    static constexpr int kTag = 2;
    static constexpr int kHolderTag = 2;
    static constexpr float kToastAbove = 500;

    static GameCoverLayer* create();

    bool init() override;

    void onStart(ember::Ref* sender);
    void onInfo(ember::Ref* sender);
    void onKeyReleased(ember::EventKeyboard::KeyCode keyCode, ember::Event* event) override;
    void onToastButton(ember::Ref* sender);
    void onSettings(ember::Ref* sender);
    void onSoundToggle(ember::Ref* sender);

    // The title scene holding this layer, or null.
    GameStartScene* getStartScene() const;

    ember::MenuItemImage* _musicSwitch = nullptr;
    ember::MenuItemImage* _soundSwitch = nullptr;
    ember::MenuItemImage* _settingsButton = nullptr;
    ember::Sprite* _musicOffMark = nullptr;
    ember::Sprite* _soundOffMark = nullptr;
    ember::UserDefault* _userDefault = nullptr;
    ember::Sprite* _toastTitle = nullptr;
    ember::Node* _toast = nullptr;
    ember::Sprite* _toastBoard = nullptr;
    ember::Menu* _toastMenu = nullptr;
    ember::MenuItemImage* _toastSure = nullptr;
    ember::MenuItemImage* _toastCancel = nullptr;
    ember::Menu* _mainMenu = nullptr;
    ember::MenuItemImage* _startButton = nullptr;
    ember::MenuItemImage* _infoButton = nullptr;
    bool _exitToastShown = false;
    bool _infoToastShown = false;

protected:
    GameCoverLayer() = default;

    // The title's own click.
    void playClickSound();
    // Start, info, settings and the two switches.
    void setButtonsEnabled(bool enabled);
    // Puts a new title picture on the toast in place of the old one.
    ember::Sprite* replaceToastTitle(const char* picture);

private:
    bool buildMenu(ember::Node* holder);
    bool buildToast();

    // The toast, as the info panel or the exit question, answers by either of its buttons.
    GameAnswer _toastAnswer;
};

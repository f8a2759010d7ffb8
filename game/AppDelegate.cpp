/*
 * Starts the game step by step: a view, the first-run preferences, the picture folder, the sound,
 * then the title scene and the string table. The language from getCurrentLanguage decides the
 * folder, and _launched records whether the title scene could be run. Going to the background
 * stops the animation and pauses the music; coming back reverses both.
 */
#include "AppDelegate.h"

#include "GamePreferences.h"
#include "GameStartScene.h"
#include "LocalizedStrings.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/UserDefault.h"
#include "ember/loop/Director.h"
#include "ember/platform/ios/GLViewImpl.h"
#include "ember/scene/Scene.h"

using namespace ember;

namespace {

constexpr const char* kMusic = "background.mp3";
constexpr const char* kEffects[] = {
    "jewel.mp3",   "jewel1.mp3",      "jewel2.mp3",     "broken.mp3",  "buy.mp3",
    "openBox.mp3", "jump.mp3",        "jump2.mp3",      "enemyDied.mp3", "hinderHurt.mp3",
    "addLife.mp3", "bigLoad.mp3",     "menu.mp3",       "win.mp3",     "lose.mp3",
};

}  // namespace

const char* AppDelegate::pictureFolderOf(Language language) {
    switch (language) {
        case Language::CHINESE: return "chn";
        case Language::SPANISH: return "spn";
        default: return "eng";
    }
}

Language AppDelegate::getCurrentLanguage() {
    return _language ? *_language : Application::getCurrentLanguage();
}

void AppDelegate::initGLContextAttributes() {
    GLView::setGLContextAttributes({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // AppController gives the director its view before running the application, so one is made
    // here only when that has not happened.
    if (!view) {
        view = GLViewImpl::create("My Game");
        director->setOpenGLView(view);
    }
    if (view) view->setDesignResolutionSize(800, 480, GLView::ResolutionPolicy::STRETCH);
    director->setAnimationInterval(1.0f / 60);

    GamePreferences::writeFirstRunDefaults();
    // The folder is chosen once per launch, before the title scene is built; a language override
    // set later leaves the search path as it is.
    FileUtils::getInstance()->addSearchPath(pictureFolderOf(getCurrentLanguage()), false);

    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    if (audio) {
        audio->preloadBackgroundMusic(kMusic);
        // The track is preloaded whatever the setting says; only playing depends on it, and a
        // missing setting counts as on.
        if (UserDefault::getInstance()->getBoolForKey(GamePreferences::kIsMusicOn, true))
            audio->playBackgroundMusic(kMusic, true);
    }
    preloadSounds();

    // Cleared first, so that a launch that fails does not keep the answer of an earlier one.
    _launched = false;
    Scene* scene = GameStartScene::getSharedScene();
    if (!scene) {
        log("AppDelegate: the title scene could not be built");
        return false;
    }
    director->runWithScene(scene);
    loadStringTable(getStringTable());
    _launched = true;
    return true;
}

void AppDelegate::preloadSounds() {
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    if (!audio) return;
    for (const char* effect : kEffects) audio->preloadEffect(effect);
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
    if (auto* audio = EmberAudio::SimpleAudioEngine::getInstance()) audio->pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    if (auto* audio = EmberAudio::SimpleAudioEngine::getInstance()) audio->resumeBackgroundMusic();
}

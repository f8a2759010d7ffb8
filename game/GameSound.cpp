/*
 * Passes effects to the audio engine while the stored sound switch is on.
 */
#include "GameSound.h"

#include "GamePreferences.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/core/UserDefault.h"

bool GameSound::isSoundOn() {
    return ember::UserDefault::getInstance()->getBoolForKey(GamePreferences::kIsSoundOn, true);
}

unsigned int GameSound::playEffect(const char* file) {
    if (!isSoundOn()) return 0;
    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    // A missing engine gives the same 0 as a switched-off sound.
    if (!audio) return 0;
    return audio->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

/*
 * Plays one file through an AudioPlayer and keeps the wanted volume, loop count and mute state
 * itself, so that they carry over when load() replaces the player. The _paused, _stopped and
 * _pausedByInterruption flags record why the sound is silent, which the player's own isPlaying()
 * cannot tell. The source is also the player's delegate: the end of the sound is passed on to its
 * own delegate, while interruptions are handled here.
 */
#include "ember/audio/LongAudioSource.h"

#include "ember/audio/AudioManager.h"
#include "ember/audio/LongAudioSourceDelegate.h"
#include "ember/audio/Utilities.h"
#include "ember/core/Log.h"

namespace ember::audio {

SELongAudioSource::SELongAudioSource() = default;

SELongAudioSource::~SELongAudioSource() = default;

void SELongAudioSource::load(const std::string& file) {
    if (_state == 1 && file == _audioSourceFilePath) {
        // The pair ends in playback, since rewind() starts the player and clears the _paused flag
        // that pause() may just have set.
        pause();
        rewind();
    } else {
        _pausedByInterruption = false;
        // The old player is gone before the new one is opened, so a failed load leaves no player,
        // and the later null checks turn playback calls into flag changes.
        _audioSourcePlayer.reset();
        _audioSourceFilePath = file;
        const std::string fullPath = SEUtilities::fullPathFromRelativePath(file);
        std::string error;
        _audioSourcePlayer = AudioServices::get().openAudioPlayer(fullPath, &error);
        if (_audioSourcePlayer) {
            _audioSourcePlayer->prepareToPlay();
            _audioSourcePlayer->setDelegate(this);
            // The delegate is told before volume and loop count are applied, so values it sets
            // during this call are the ones the new player gets.
            if (_delegate) _delegate->seAudioSourceFileDidChange(this);
        } else {
            ember::log("SELongAudioSource::load: %s cannot be played (%s)", fullPath.c_str(), error.c_str());
        }
    }
    if (_audioSourcePlayer) {
        // A muted source stays silent whatever it loads.
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    _state = 1;
}

void SELongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    _pausedByInterruption = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

void SELongAudioSource::stop() {
    _paused = false;
    // From here resume() does nothing until play() or rewind() clears the flag.
    _stopped = true;
    _pausedByInterruption = false;
    if (_audioSourcePlayer) _audioSourcePlayer->stop();
}

void SELongAudioSource::pause() {
    // Only a sound that plays (or played until an interruption) becomes paused, so that resume() never
    // starts one that never played.
    if (isPlaying() || _pausedByInterruption) _paused = true;
    _pausedByInterruption = false;
    if (_audioSourcePlayer) _audioSourcePlayer->pause();
}

void SELongAudioSource::rewind() {
    _paused = false;
    _pausedByInterruption = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void SELongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

bool SELongAudioSource::isPlaying() const {
    if (_state == 0) return false;
    return _audioSourcePlayer && _audioSourcePlayer->isPlaying();
}

void SELongAudioSource::setVolume(float volume) {
    _volume = volume;
    // When muted or not yet loaded, the volume is only stored. For example, 0.4 set during mute
    // reaches the player when setMute(false) passes _volume on.
    if (_state == 1 && !_mute && _audioSourcePlayer) _audioSourcePlayer->setVolume(volume);
}

void SELongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_audioSourcePlayer) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void SELongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Disabling silences the player and moves it to the beginning. Enabling does not restart it;
    // that takes a new play().
    if (!enabled && _audioSourcePlayer) {
        _audioSourcePlayer->pause();
        _audioSourcePlayer->setCurrentTime(0.0);
    }
}

void SELongAudioSource::setNumberOfLoops(std::int64_t loops) {
    _numberOfLoops = loops;
    if (_audioSourcePlayer) _audioSourcePlayer->setNumberOfLoops(loops);
}

void SELongAudioSource::audioPlayerDidFinishPlaying(AudioPlayer*, bool) {
    if (_delegate) _delegate->seAudioSourceDidFinishPlaying(this);
}

void SELongAudioSource::audioPlayerBeginInterruption(AudioPlayer*) {
    _pausedByInterruption = true;
}

void SELongAudioSource::audioPlayerEndInterruption(AudioPlayer* player) {
    _pausedByInterruption = false;
    if (!player) return;
    if (_backgroundMusic) {
        // Background music plays on when there is no manager to ask; it stays silent only if a
        // manager exists and says no.
        SEAudioManager* manager = SEAudioManager::existingManager();
        if (manager && !manager->willPlayBackgroundMusic()) return;
    }
    player->play();
}

}  // namespace ember::audio

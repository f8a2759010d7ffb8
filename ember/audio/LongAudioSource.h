#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ember/audio/AudioInterruptProtocol.h"
#include "ember/audio/AudioServices.h"

namespace ember::audio {

class SELongAudioSourceDelegate;

// A channel for long sounds such as music: one whole file played by an audio player.
class SELongAudioSource : public SEAudioInterruptProtocol, public AudioPlayerDelegate {
public:
    SELongAudioSource();
    ~SELongAudioSource() override;
    SELongAudioSource(const SELongAudioSource&) = delete;
    SELongAudioSource& operator=(const SELongAudioSource&) = delete;

    // Loads a file (resolved in the main bundle when relative). Loading the file that is already
    // loaded restarts it from its beginning.
    void load(const std::string& file);
    void play();
    void stop();
    void pause();
    // Restarts from the beginning, also when paused or stopped.
    void rewind();
    void resume();
    bool isPlaying() const;

    void setVolume(float volume);
    float volume() const { return _volume; }
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    // n plays the sound n + 1 times; a negative value loops for ever.
    void setNumberOfLoops(std::int64_t loops);
    std::int64_t numberOfLoops() const { return _numberOfLoops; }

    // The player's end goes to the delegate; after an interruption the player plays on, unless it is
    // the background music and the audio manager plays no music.
    void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(AudioPlayer* player) override;
    void audioPlayerEndInterruption(AudioPlayer* player) override;

    AudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    SELongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(SELongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool loaded() const { return _state == 1; }

    // Kept for the audio manager's resign handling.
    bool systemPaused() const { return _systemPaused; }
    void setSystemPaused(bool paused) { _systemPaused = paused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    void setSystemPauseLocation(double seconds) { _systemPauseLocation = seconds; }

private:
    std::unique_ptr<AudioPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    std::int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    // An interruption paused the player while it played; a pause made meanwhile counts as made on a
    // playing sound, so that resume() brings it back.
    bool _pausedByInterruption = false;
    SELongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = 0;
};

}  // namespace ember::audio

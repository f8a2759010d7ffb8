/*
 * Declares the bridge between the audio engine and the host without naming a host type, so code
 * including it depends on the engine's interfaces alone. Players, files and queues are handed out
 * as objects the caller owns, while the bridge itself keeps just the OpenAL table and the session
 * relay.
 */
#pragma once

#include "ember/audio/AudioServices.h"

namespace ember {

// The audio engine's services over the host: OpenAL through the host's audio output, music through its
// audio player, sound files through its readers, the host's audio session, operation queues,
// notification centre, main run loop and bundle.
class AudioHostServices : public audio::AudioServices {
public:
    AudioHostServices();
    // Defined in the source file because destroying _sessionDelegate needs the complete
    // SessionDelegate type, which is only declared here.
    ~AudioHostServices() override;

    // The reference points into this object and must not be used after it is destroyed.
    const audio::OpenALFunctions& openAL() const override { return _openAL; }
    ALCdevice* openDevice() override;
    ALCcontext* createContext(ALCdevice* device) override;
    bool closeDevice(ALCdevice* device) override;
    void detachContext(ALCcontext* context) override;

    std::unique_ptr<audio::AudioPlayer> openAudioPlayer(const std::string& path, std::string* error) override;
    std::unique_ptr<audio::SoundFile> openSoundFile(const std::string& path, std::string* error) override;
    std::unique_ptr<audio::DecodedSoundFile> openDecodedSoundFile(const std::string& path,
                                                                  std::string* error) override;
    std::string pathForResource(const std::string& file, const std::string& directory) const override;

    bool setSessionCategory(audio::AudioSessionCategory category, std::string* error) override;
    bool setSessionActive(bool active, std::string* error) override;
    // Null uninstalls the relay from the host's session, even if other code had put its own
    // delegate there.
    void setSessionDelegate(audio::AudioSessionDelegate* delegate) override;
    audio::AudioSessionDelegate* sessionDelegate() const override;
    bool isOtherAudioPlaying() const override;
    std::string audioRoute() const override;

    std::unique_ptr<audio::TaskQueue> makeTaskQueue(int maxConcurrentTasks) override;
    void postNotification(const std::string& name) override;
    void addObserver(const std::string& name, std::function<void()> handler, const void* owner) override;
    void removeObservers(const void* owner) override;
    TimerId addTimer(double interval, bool repeats, std::function<void()> fn) override;
    void cancelTimer(TimerId id) override;

private:
    class SessionDelegate;

    audio::OpenALFunctions _openAL;
    // Owned here while the host's session holds its plain address.
    std::unique_ptr<SessionDelegate> _sessionDelegate;
};

}  // namespace ember

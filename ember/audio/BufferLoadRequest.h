#pragma once

#include <string>

namespace ember::audio {

// One file to load into one buffer id, for SESoundEngine::loadBuffersAsynchronously.
class SEBufferLoadRequest {
public:
    SEBufferLoadRequest(int soundId, std::string filePath)
        : _filePath(std::move(filePath)), _soundId(soundId) {}

    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId;
};

}  // namespace ember::audio

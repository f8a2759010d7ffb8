#pragma once

namespace ember::audio {

// Play controls; each answers whether it worked.
class SEAudioTransportProtocol {
public:
    virtual ~SEAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

}  // namespace ember::audio

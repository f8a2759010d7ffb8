#pragma once

#include <vector>

#include "ember/audio/BufferLoadRequest.h"

namespace ember::audio {

class SESoundEngine;

// Loads a list of buffers on the sound engine's worker thread, raising the engine's progress after
// each, then posts "kSEN_AsynchLoadComplete". The engine owns the queue that runs it and waits for it
// before going away.
class SEAsynchBufferLoader {
public:
    SEAsynchBufferLoader(std::vector<SEBufferLoadRequest> loadRequests, SESoundEngine* soundEngine);
    void main();

private:
    std::vector<SEBufferLoadRequest> _loadRequests;
    SESoundEngine* _soundEngine;
};

}  // namespace ember::audio

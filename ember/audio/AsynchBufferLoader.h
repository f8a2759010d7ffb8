#pragma once

#include <vector>

#include "ember/audio/BufferLoadRequest.h"
#include "ember/platform/host/OperationQueue.h"

namespace ember::audio {

class SESoundEngine;

// Loads a list of buffers on the sound engine's worker thread, raising the engine's progress after
// each, then posts "kSEN_AsynchLoadComplete". The engine owns the queue that runs it and waits for it
// before going away.
class SEAsynchBufferLoader : public host::Operation {
public:
    SEAsynchBufferLoader(std::vector<SEBufferLoadRequest> loadRequests, SESoundEngine* soundEngine);
    void main() override;

private:
    std::vector<SEBufferLoadRequest> _loadRequests;
    SESoundEngine* _soundEngine;
};

}  // namespace ember::audio

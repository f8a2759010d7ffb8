#pragma once

#include "ember/platform/host/OperationQueue.h"

namespace ember::audio {

// Makes the audio manager's singleton on an operation queue's thread.
class SEAsynchInitialiser : public host::Operation {
public:
    void main() override;
};

}  // namespace ember::audio

#pragma once

namespace ember::audio {

// Makes the audio manager's singleton on a task queue's thread.
class SEAsynchInitialiser {
public:
    void main();
};

}  // namespace ember::audio

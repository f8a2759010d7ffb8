#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace ember::audio {

class SESoundEngine;

// Gives each sound file a buffer id of the sound engine, loading it on first demand and reusing the
// ids of released files. Main thread only.
class SEBufferManager {
public:
    explicit SEBufferManager(SESoundEngine* engine);

    // The file's buffer id; with create, an unknown file is loaded now. -1 when the file is unknown
    // (create false) or cannot be loaded (its id is then kept for reuse and the next call tries again).
    int bufferForFile(const std::string& file, bool create);
    // Unloads the file's buffer and keeps its id for the next file.
    void releaseBufferForFile(const std::string& file);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    SESoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

}  // namespace ember::audio

// The sound engine's buffer table: filling, emptying, growing, queries and asynchronous loading.
#include <cstdlib>
#include <new>

#include "ember/audio/AsynchBufferLoader.h"
#include "ember/audio/SoundEngine.h"
#include "ember/audio/SoundFileLoading.h"
#include "ember/audio/Utilities.h"
#include "ember/core/Log.h"

namespace ember::audio {

// Both ends are inclusive, and last is clipped to the table. A record whose buffer cannot be made
// keeps id 0 and is marked failed, and the loop goes on to the next one.
void SESoundEngine::generateBuffers(int first, int last) {
    if (_buffers.empty()) return;
    // An error left by an earlier call would otherwise mark the first record failed.
    al().alGetError();
    for (int i = first; i <= last && i < static_cast<int>(_buffers.size()); ++i) {
        BufferInfo& info = _buffers[i];
        info.bufferId = 0;
        al().alGenBuffers(1, &info.bufferId);
        info.bufferData = nullptr;
        info.bufferState = al().alGetError() == AL_NO_ERROR ? kBufferEmpty : kBufferFailed;
    }
}

// count is the number of records to add, not the new total: with 10 records and a count of 5,
// records 10 to 14 are made. True says nothing about the new buffers, since each record carries
// its own state.
bool SESoundEngine::resizeBuffers(int count) {
    const int oldTotal = static_cast<int>(_buffers.size());
    if (count <= 0) return true;
    if (count > kMaxBufferTotal - oldTotal) {
        ember::log("SESoundEngine::resizeBuffers: a buffer table of %d records refused", oldTotal + count);
        return false;
    }
    try {
        _buffers.resize(static_cast<size_t>(oldTotal + count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    generateBuffers(oldTotal, oldTotal + count - 1);
    return true;
}

// Takes the mutex, which is not recursive, so code that already holds it reads _buffers.size()
// directly.
int SESoundEngine::bufferTotal() const {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

bool SESoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning) return false;
    // Without the engine's context (an interruption) OpenAL would make, fill and free nothing.
    bool filled = false;
    inOwnContext([&] { filled = fillBufferLocked(soundId, soundData, format, size, freq); });
    return filled;
}

// Runs with _mutexBufferLoad held and inside the engine's context, both arranged by
// loadBufferFromData. The table grows before the data is looked at, so even a failed decode has a
// record to mark.
bool SESoundEngine::fillBufferLocked(int soundId, const void* soundData, ALenum format, ALsizei size,
                                     ALsizei freq) {
    const int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        const long missing = static_cast<long>(soundId) - total + 1;
        // Rounds the missing records up to whole growth steps. If kBufferGrowth were 8, id 20 in a
        // table of 16 would miss 5 records and add (5 + 7) / 8 * 8 = 8.
        const long grow = (missing + kBufferGrowth - 1) / kBufferGrowth * kBufferGrowth;
        if (grow > kMaxBufferTotal || !resizeBuffers(static_cast<int>(grow))) return false;
    }
    // Taken only after the growth, which may move the records and leave an earlier reference
    // dangling.
    BufferInfo& info = _buffers[soundId];
    if (!soundData) {
        info.bufferState = kBufferFailed;
        return false;
    }
    // OpenAL refuses new data for a buffer that is attached to a source, so a used record is
    // emptied first. A failed record takes the same way and gets a fresh buffer, which lets a
    // later load succeed.
    if (info.bufferState != kBufferEmpty && !unloadBufferLocked(soundId)) return false;
    al().alGetError();
    al().alBufferData(info.bufferId, format, soundData, size, freq);
    const ALenum error = al().alGetError();
    // Stored on success too, so a good fill clears the code of an earlier failure.
    _lastErrorCode.store(error);
    if (error != AL_NO_ERROR) {
        info.bufferState = kBufferFailed;
        return false;
    }
    info.format = format;
    info.sizeInBytes = size;
    info.frequencyInHertz = freq;
    info.bufferState = kBufferReady;
    return true;
}

// Decoding happens before loadBufferFromData takes the mutex, so a long file does not hold up the
// queries. An empty resolved path returns early and leaves the record as it was.
bool SESoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string fullPath = SEUtilities::fullPathFromRelativePath(filePath);
    if (fullPath.empty()) return false;
    size_t size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    void* data = loadAudioFileForOpenAL(fullPath, &size, &format, &rate);
    // A failed decode (null data) marks the record failed.
    const bool loaded = loadBufferFromData(soundId, data, format, static_cast<ALsizei>(size), rate);
    // alBufferData has copied the samples by now, so the block is not needed while the sound
    // plays.
    std::free(data);
    return loaded;
}

bool SESoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    bool unloaded = false;
    inOwnContext([&] { unloaded = unloadBufferLocked(soundId); });
    return unloaded;
}

// On success the record is empty but has a new buffer id, so an id read before the call must not
// be used after it.
bool SESoundEngine::unloadBufferLocked(int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    BufferInfo& info = _buffers[soundId];
    // Zero in attachedBufferId means no buffer, so searching for id 0 would match the sources that
    // have none.
    if (info.bufferId != 0) {
        for (int i = 0; i < _sourceTotal; ++i) {
            SourceInfo& source = _sources[i];
            if (source.attachedBufferId != info.bufferId) continue;
            // Stopped, it is not played again when an interruption that paused it ends.
            al().alSourceStop(source.sourceId);
            // OpenAL deletes no buffer that a source still uses, and lets AL_BUFFER change only on
            // a source that is neither playing nor paused.
            al().alSourcei(source.sourceId, AL_BUFFER, 0);
            const ALenum error = al().alGetError();
            _lastErrorCode.store(error);
            if (error == AL_NO_ERROR) source.attachedBufferId = 0;
        }
    }
    // Lets the next check judge the deletion alone, not an error from the loop above.
    al().alGetError();
    al().alDeleteBuffers(1, &info.bufferId);
    ALenum error = al().alGetError();
    if (error != AL_NO_ERROR) {
        _lastErrorCode.store(error);
        info.bufferState = kBufferFailed;
        return false;
    }
    // If no new buffer can be made, the record then holds 0 instead of the deleted id.
    info.bufferId = 0;
    al().alGenBuffers(1, &info.bufferId);
    error = al().alGetError();
    if (error != AL_NO_ERROR) {
        _lastErrorCode.store(error);
        info.bufferState = kBufferFailed;
        return false;
    }
    info.bufferState = kBufferEmpty;
    info.format = 0;
    info.sizeInBytes = 0;
    info.frequencyInHertz = 0;
    return true;
}

bool SESoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[soundId].bufferState == kBufferReady;
}

// Returns a copy made under the lock, so the caller's values stay the same when the record is
// refilled. An id outside the table gives a default record.
SESoundEngine::BufferInfo SESoundEngine::bufferInfo(int soundId) const {
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return BufferInfo{};
    return _buffers[soundId];
}

float SESoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo info = bufferInfo(soundId);
    float factor = 0.0f;
    switch (info.format) {
        case AL_FORMAT_MONO8:
            factor = 1.0f;
            break;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO8:
            factor = 0.5f;
            break;
        case AL_FORMAT_STEREO16:
            factor = 0.25f;
            break;
        default:
            factor = 0.0f;
            break;
    }
    // The lock is released between the two calls above, so the record may have been emptied since;
    // its zero frequency must not become a divisor.
    if (info.frequencyInHertz <= 0) return 0.0f;
    return factor * static_cast<float>(info.sizeInBytes) / static_cast<float>(info.frequencyInHertz);
}

int SESoundEngine::bufferSizeInBytes(int soundId) const {
    if (!validateBufferId(soundId)) return -1;
    return bufferInfo(soundId).sizeInBytes;
}

int SESoundEngine::bufferFrequencyInHertz(int soundId) const {
    if (!validateBufferId(soundId)) return -1;
    return bufferInfo(soundId).frequencyInHertz;
}

// The queue is made at the first request and reused by later ones. Progress goes back to 0 before
// the task is queued, so the reset cannot overwrite what the task reports.
void SESoundEngine::loadBuffersAsynchronously(std::vector<SEBufferLoadRequest> requests) {
    std::lock_guard<std::mutex> lock(_mutexEngine);
    setAsynchLoadProgress(0.0f);
    if (!_loadQueue) _loadQueue = AudioServices::get().makeTaskQueue(1);
    // The task's copy of the shared pointer keeps the loader alive after this call returns. The
    // engine is passed as a plain pointer and has to outlive the task.
    auto loader = std::make_shared<SEAsynchBufferLoader>(std::move(requests), this);
    _loadQueue->addTask([loader] { loader->main(); });
}

void SESoundEngine::waitForAsynchronousLoads() {
    TaskQueue* queue = nullptr;
    {
        // The lock covers only the reading of the pointer; held during the wait, it would block
        // loadBuffersAsynchronously until the loads were done.
        std::lock_guard<std::mutex> lock(_mutexEngine);
        queue = _loadQueue.get();
    }
    if (queue) queue->waitUntilAllTasksAreFinished();
}

}  // namespace ember::audio

/*
 * Reads a whole sound file into one growing block of memory and hands it over as PCM that OpenAL
 * can take. The path's extension picks one of two loaders, which share a course: open the file
 * through AudioServices, check its format, read until a read returns zero, then release the block
 * to the caller. Leaving early at any step frees the block and writes none of the output values.
 * Failures go through a table shared by all threads under a mutex, which keeps a repeated one from
 * filling the log; a successful load clears the path's entries.
 */
#include "ember/audio/SoundFileLoading.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "ember/audio/AudioServices.h"
#include "ember/core/Log.h"

namespace ember::audio {

namespace {

// A malloc'd byte buffer that grows up to kMaxDecodedSoundBytes; the data is read until the file ends,
// whatever its header claims.
class PcmBuffer {
public:
    // Frees the block on the loaders' early returns; after release() there is nothing left to
    // free.
    ~PcmBuffer() { std::free(_data); }

    // Room for at least `more` bytes after the used ones; false past the cap or when memory runs out.
    bool reserve(std::size_t more) {
        // Subtracting keeps the test free of overflow for a huge `more`; it relies on _used
        // staying within the cap.
        if (more > kMaxDecodedSoundBytes - _used) return false;
        const std::size_t needed = _used + more;
        if (needed <= _capacity) return true;
        std::size_t capacity = _capacity ? _capacity : 64 * 1024;
        // Doubles until the need is met: 200000 bytes take 65536 to 131072 to 262144. The need is
        // within the cap, so stopping at the cap still ends the loop.
        while (capacity < needed)
            capacity = capacity > kMaxDecodedSoundBytes / 2 ? kMaxDecodedSoundBytes : capacity * 2;
        void* grown = std::realloc(_data, capacity);
        // A failed realloc leaves the old block valid and still owned here.
        if (!grown) return false;
        // Only the new part is cleared, so the bytes already read survive.
        std::memset(static_cast<char*>(grown) + _capacity, 0, capacity - _capacity);
        _data = grown;
        _capacity = capacity;
        return true;
    }
    // Has to be asked for again after each reserve(), which may move the block.
    char* end() { return static_cast<char*>(_data) + _used; }
    std::size_t room() const { return _capacity - _used; }
    // Counts bytes already written at end(); the caller keeps them within room().
    void grow(std::size_t bytes) { _used += bytes; }
    std::size_t used() const { return _used; }
    // Passes ownership to the caller, who frees the block with free().
    void* release() {
        void* data = _data;
        _data = nullptr;
        _used = _capacity = 0;
        return data;
    }

private:
    void* _data = nullptr;
    std::size_t _used = 0;
    std::size_t _capacity = 0;
};

// The least room offered to each read, so that a nearly full block does not lead to many tiny
// reads.
constexpr std::size_t kReadChunk = 64 * 1024;

// An effect that cannot be loaded is tried again at every play: each of a file's failures is told
// once, until the file loads.
std::mutex g_failuresMutex;
// Maps a path to the messages already logged for it. Callers hold g_failuresMutex. The map is
// never deleted, so it can still be used while other statics are destroyed at exit.
std::map<std::string, std::set<std::string>>& failuresTold() {
    static auto* told = new std::map<std::string, std::set<std::string>>();
    return *told;
}

void logFailure(const std::string& path, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats the message before looking it up, because the whole text is the key: a new reason for
// the same path is still logged.
void logFailure(const std::string& path, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy of its own.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // The length leaves out the terminator; the extra byte lands on the null that the string
    // already keeps at its end.
    if (length > 0) std::vsnprintf(&line[0], line.size() + 1, format, again);
    va_end(again);
    {
        std::lock_guard<std::mutex> lock(g_failuresMutex);
        if (!failuresTold()[path].insert(line).second) return;
    }
    // The message is passed as an argument because a path may contain percent signs.
    ember::log("%s", line.c_str());
}

void forgetFailures(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_failuresMutex);
    failuresTold().erase(path);
}

}  // namespace

// Looks at the last component only, so "a.b/boom" has no extension. A leading dot does not count
// either: ".wav" gives "", while "boom.tar.gz" gives "gz".
std::string pathExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    return last.substr(dot + 1);
}

void* loadAudioFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate) {
    const std::string extension = pathExtension(path);
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0) {
        return loadWavFileForOpenAL(path, size, format, rate);
    }
    return loadExtAudioFileForOpenAL(path, size, format, rate);
}

// Samples are handed over unconverted, so the format is taken straight from the file. OpenAL
// numbers its formats mono 8, mono 16, stereo 8, stereo 16 in a row: stereo adds 2 to
// AL_FORMAT_MONO8 and 16 bits add 1, so 16-bit stereo is 3 above it.
void* loadWavFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate) {
    std::string reason;
    std::unique_ptr<SoundFile> file = AudioServices::get().openSoundFile(path, &reason);
    if (!file) {
        logFailure(path, "loadWavFileForOpenAL: sound file %s: cannot be opened (%s)", path.c_str(),
                   reason.c_str());
        return nullptr;
    }
    const SoundDataFormat& dataFormat = file->dataFormat();
    const int bits = dataFormat.bitsPerChannel;
    // OpenAL takes 8-bit samples as unsigned and 16-bit ones as signed. A rate below 1 would be
    // cut to 0 when it is turned into an integer.
    if (dataFormat.encoding != SoundDataFormat::Encoding::LinearPCM || dataFormat.isFloat ||
        dataFormat.isBigEndian || dataFormat.channelsPerFrame < 1 || dataFormat.channelsPerFrame > 2 ||
        (bits != 8 && bits != 16) || (bits == 8 && dataFormat.isSigned) || dataFormat.sampleRate < 1.0) {
        logFailure(
            path,
            "loadWavFileForOpenAL: sound file %s: not 1 or 2 channels of 8- or 16-bit little-endian PCM",
            path.c_str());
        return nullptr;
    }
    PcmBuffer pcm;
    // The header's byte count is only a first guess at the room needed.
    const std::uint64_t claimed = file->audioDataByteCount();
    // The guess is held to 16 MiB, so a header claiming 4 GiB starts with a block of 32 MiB, the
    // next doubling above 16 MiB + 1. The added byte makes a claim of zero allocate as well.
    if (!pcm.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(claimed, 16u << 20)) + 1)) {
        logFailure(path, "loadWavFileForOpenAL: sound file %s: out of memory", path.c_str());
        return nullptr;
    }
    for (;;) {
        if (pcm.room() < kReadChunk && !pcm.reserve(kReadChunk)) {
            logFailure(path, "loadWavFileForOpenAL: sound file %s: more than %zu bytes of sound",
                       path.c_str(), kMaxDecodedSoundBytes);
            return nullptr;
        }
        const std::int64_t read = file->readBytes(pcm.end(), pcm.room());
        if (read < 0) {
            logFailure(path, "loadWavFileForOpenAL: sound file %s: read error", path.c_str());
            return nullptr;
        }
        // A short read is not the end of the file; only zero is.
        if (read == 0) break;
        pcm.grow(static_cast<std::size_t>(read));
    }
    // A file cut inside a frame keeps its whole frames only.
    const std::size_t bytesPerFrame = static_cast<std::size_t>(dataFormat.bytesPerFrame());
    // With 4 bytes per frame, 1003 bytes read become 1000. OpenAL refuses a size that is not a
    // whole number of frames.
    const std::size_t whole = pcm.used() - pcm.used() % bytesPerFrame;
    if (whole == 0) {
        logFailure(path, "loadWavFileForOpenAL: sound file %s: holds no sound", path.c_str());
        return nullptr;
    }
    *size = whole;
    *format = AL_FORMAT_MONO8 + (dataFormat.channelsPerFrame > 1 ? 2 : 0) + (bits == 16 ? 1 : 0);
    *rate = static_cast<ALsizei>(dataFormat.sampleRate);
    forgetFailures(path);
    return pcm.release();
}

// Works in frames where the WAV loader works in bytes. The decoder delivers whole frames, so
// nothing has to be trimmed at the end.
void* loadExtAudioFileForOpenAL(const std::string& path, std::size_t* size, ALenum* format, ALsizei* rate) {
    std::string reason;
    std::unique_ptr<DecodedSoundFile> file = AudioServices::get().openDecodedSoundFile(path, &reason);
    if (!file) {
        logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: cannot be opened (%s)", path.c_str(),
                   reason.c_str());
        return nullptr;
    }
    const SoundDataFormat& client = file->clientDataFormat();
    const int channels = client.channelsPerFrame;
    if (channels < 1 || channels > 2 || client.sampleRate < 1.0) {
        logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: only mono and stereo sound is played",
                   path.c_str());
        return nullptr;
    }
    // Two bytes per sample, as readFrames writes 16-bit integers whatever the file stores.
    const std::size_t bytesPerFrame = static_cast<std::size_t>(2 * channels);
    PcmBuffer pcm;
    // A negative length would turn into an enormous unsigned number in the next line.
    const std::int64_t claimedFrames = std::max<std::int64_t>(0, file->fileLengthFrames());
    const std::uint64_t claimed = static_cast<std::uint64_t>(claimedFrames) * bytesPerFrame;
    if (!pcm.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(claimed, 16u << 20)) + bytesPerFrame)) {
        logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: out of memory", path.c_str());
        return nullptr;
    }
    for (;;) {
        if (pcm.room() < kReadChunk && !pcm.reserve(kReadChunk)) {
            logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: more than %zu bytes of sound",
                       path.c_str(), kMaxDecodedSoundBytes);
            return nullptr;
        }
        // Rounded down, so the decoder cannot write past the block. The room is at least 64 KiB
        // here, 16384 stereo frames, so the request is never for zero frames.
        const std::size_t frames = pcm.room() / bytesPerFrame;
        const std::int64_t read = file->readFrames(reinterpret_cast<std::int16_t*>(pcm.end()), frames);
        if (read < 0) {
            logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: decoding error", path.c_str());
            return nullptr;
        }
        if (read == 0) break;
        pcm.grow(static_cast<std::size_t>(read) * bytesPerFrame);
    }
    if (pcm.used() == 0) {
        logFailure(path, "loadExtAudioFileForOpenAL: sound file %s: holds no sound", path.c_str());
        return nullptr;
    }
    *size = pcm.used();
    *format = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *rate = static_cast<ALsizei>(client.sampleRate);
    forgetFailures(path);
    return pcm.release();
}

}  // namespace ember::audio

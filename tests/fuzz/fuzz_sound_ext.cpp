// Sound files through the decoder road (MP3, Ogg and the rest): any bytes decoded to 16-bit PCM.
#include <cstddef>
#include <cstdint>

#include "ember/audio/SoundFileLoading.h"
#include "tests/fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::fuzz::decodeSound("sound.mp3", data, size, &ember::audio::loadExtAudioFileForOpenAL);
    return 0;
}

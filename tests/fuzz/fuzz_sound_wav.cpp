// Sound files through the WAV road: any bytes as a .wav file decoded to PCM for OpenAL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ember/audio/SoundFileLoading.h"
#include "tests/fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ember::fuzz::decodeSound("sound.wav", data, size, &ember::audio::loadWavFileForOpenAL);
    return 0;
}

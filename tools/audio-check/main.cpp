// ember-audio-check: plays a generated tone as music and another as an effect from one second on,
// through the audio front, renders two seconds on an OpenAL loopback device into a WAV file and checks
// the result window by window.
//
//   ember-audio-check [--out FILE.wav] [--work DIR]
//
// Exit status 0 when the music sounds throughout and the effect exactly from one second on.
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ember/audio/AudioManager.h"
#include "ember/audio/SESimpleAudioEngine.h"
#include "ember/audio/SimpleAudioEngine.h"
#include "ember/audio/SoundEngine.h"
#include "ember/platform/host/AudioOutput.h"
#include "ember/platform/host/ManualClock.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/ios/EngineBindings.h"

namespace {

// Tone generation, loopback rendering and analysis share this rate, so a frame index divided by it
// is a time in seconds everywhere.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kSeconds = 2.0;
constexpr double kEffectAt = 1.0;
constexpr double kMusicHz = 440.0;
constexpr double kEffectHz = 1250.0;
// At 44100 Hz a window is 4410 frames, holding 44 whole cycles of 440 Hz and 125 of 1250 Hz. Whole
// cycles keep each tone from leaking into the other's measurement, so changing a frequency or the
// window should preserve this.
constexpr double kWindow = 0.1;

bool writeTone(const std::string& path, double frequency, double seconds, double amplitude) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<double> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2 * M_PI * frequency * i / kRate);
    const bool written = sf_write_double(file, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                         static_cast<sf_count_t>(samples.size());
    // Closing comes first in the expression so the file is closed even after a short write, and an
    // error while finishing the file also counts as failure.
    return sf_close(file) == 0 && written;
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // The samples are interleaved, while sf_writef_short counts frames, hence the division by the
    // channel count.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / kChannels);
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// The amplitude of one frequency in the left channel over [first, first + count) frames.
double toneLevel(const std::vector<std::int16_t>& samples, double frequency, size_t first, size_t count) {
    // Goertzel's recurrence: s1 and s2 carry the last two filter states, from which the power at
    // this one frequency follows without a full transform. A sine of amplitude A over whole cycles
    // gives a magnitude of A * count / 2, so the scaling by 2 / count returns A. count must not be
    // zero.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / kRate);
    double s1 = 0, s2 = 0;
    for (size_t i = first; i < first + count; ++i) {
        const double s = samples[i * kChannels] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Rounding can push a near-zero power slightly below zero; the clamp keeps the square root
    // from giving NaN.
    return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) /
           static_cast<double>(count);
}

int usage() {
    std::fprintf(stderr, "usage: ember-audio-check [--out FILE.wav] [--work DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ember::EngineBindings::install();
    std::string out = "audio-check.wav";
    std::string work;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value fails this test and ends in the usage message.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc) {
            work = argv[++i];
        } else {
            return usage();
        }
    }
    std::string madeWork;
    if (work.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ember-audio-check-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        // madeWork stays empty when --work is given, which is how the cleanup at the end knows to
        // leave the caller's folder alone.
        work = madeWork = buffer.data();
    }

    if (!ember::host::AudioOutput::useLoopback(kRate)) return 1;
    auto clock = std::make_shared<ember::host::ManualClock>();
    ember::host::RunLoop::main().setClock(clock);

    const std::string music = work + "/music.mp3";
    const std::string effect = work + "/effect.mp3";
    // Both tones outlast the rendering: the music's 3 s exceed the 2 s rendered, so its loop point
    // is not reached, and the effect runs from 1 s to 2.5 s. At 0.4 each, their sum peaks at 0.8,
    // below full scale at unity gain.
    if (!writeTone(music, kMusicHz, 3.0, 0.4) || !writeTone(effect, kEffectHz, 1.5, 0.4)) {
        std::fprintf(stderr, "cannot write the tones in %s\n", work.c_str());
        return 1;
    }

    EmberAudio::SimpleAudioEngine* audio = EmberAudio::SimpleAudioEngine::getInstance();
    audio->preloadBackgroundMusic(music.c_str());
    audio->preloadEffect(effect.c_str());
    audio->playBackgroundMusic(music.c_str(), true);
    ember::audio::SEAudioManager* manager = ember::audio::SEAudioManager::existingManager();
    ALCdevice* device = manager ? manager->soundEngine()->openALDevice() : nullptr;
    if (!device) {
        std::fprintf(stderr, "no audio device\n");
        return 1;
    }

    // Render in 10 ms steps, running the main loop between them as the game's frame loop would.
    const int step = kRate / 100;
    // 200 steps of 441 frames make 88200 frames, exactly 20 analysis windows.
    const int steps = static_cast<int>(kSeconds * 100);
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> chunk(static_cast<size_t>(step) * kChannels);
    unsigned int effectId = 0;
    for (int i = 0; i < steps; ++i) {
        // At step 100 the effect is started before that step is rendered, so it can sound from
        // frame 44100, the start of the eleventh window.
        if (i == static_cast<int>(kEffectAt * 100))
            effectId = audio->playEffect(effect.c_str(), false, 1.0f, 0.0f, 1.0f);
        ember::host::AudioOutput::renderSamples(device, chunk.data(), step);
        samples.insert(samples.end(), chunk.begin(), chunk.end());
        // The clock moves by the same 10 ms just rendered, keeping work that depends on it in step
        // with the audio however fast the loop runs.
        clock->advance(0.01);
        ember::host::RunLoop::main().drain();
    }
    if (!writeWav(out, samples)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }

    // Either of these two ids fails the check, even if all the windows pass.
    bool ok = effectId != 0xFEEDBAB && effectId != 0xFEEDFAC;
    std::printf("effect id %u\n", effectId);
    std::printf("window   music  effect\n");
    const size_t window = static_cast<size_t>(kWindow * kRate);
    for (size_t first = 0; first + window <= samples.size() / kChannels; first += window) {
        const double t = static_cast<double>(first) / kRate;
        const double m = toneLevel(samples, kMusicHz, first, window);
        const double e = toneLevel(samples, kEffectHz, first, window);
        const bool effectExpected = t >= kEffectAt - 1e-9;
        // The gap between the limits is deliberate: an effect level of 0.05 fails both before and
        // after the start, so neither a faint leak nor a weak effect passes.
        const bool windowOk = m > 0.1 && (effectExpected ? e > 0.1 : e < 0.01);
        ok = ok && windowOk;
        std::printf("%4.1f s   %.3f  %.3f%s\n", t, m, e, windowOk ? "" : "  <-");
    }
    std::printf("wrote %s: %s\n", out.c_str(), ok ? "ok" : "FAILED");

    ember::audio::SESimpleAudioEngine::end();
    // The tones go first because rmdir removes only an empty folder.
    if (!madeWork.empty()) {
        std::remove(music.c_str());
        std::remove(effect.c_str());
        ::rmdir(madeWork.c_str());
    }
    return ok ? 0 : 1;
}

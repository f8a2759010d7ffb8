#pragma once

#include <AL/alc.h>

#include <cstdint>

namespace ember::host {

// Where OpenAL output goes. By default devices are the system's default output (OpenAL Soft picks the
// back end; ALSOFT_DRIVERS=null gives one that needs no sound card). In loopback mode every device
// opened is an ALC_SOFT_loopback device that renders only when asked, so tests and tools get exact,
// repeatable samples.
class AudioOutput {
public:
    // From now on openDevice() gives loopback devices rendering 16-bit stereo at `sampleRate`.
    // False when the OpenAL library lacks the loopback extension.
    static bool useLoopback(int sampleRate = 44100);
    static void useDefaultDevice();
    static bool loopbackEnabled();
    static int loopbackSampleRate();
    static constexpr int kLoopbackChannels = 2;

    // The default device, or a loopback device in loopback mode; null on failure.
    static ALCdevice* openDevice();
    // A context for the device: no attributes on a real device, the render format on a loopback one.
    static ALCcontext* createContext(ALCdevice* device);
    static bool closeDevice(ALCdevice* device);
    static bool isLoopbackDevice(ALCdevice* device);

    // Renders `frames` interleaved stereo 16-bit frames from a loopback device; false for other devices.
    static bool renderSamples(ALCdevice* device, std::int16_t* interleaved, int frames);

    // The address of an OpenAL or ALC entry point ("alGenSources", "alcMakeContextCurrent"), null when
    // the library has none by that name.
    static void* procAddress(const char* name);

    // Keeps the sound libraries' own messages (OpenAL Soft's "AL lib: ...", ALSA's "ALSA lib ...") off
    // standard error, so that a missing device is told once, by whoever asked for it. A user who sets
    // ALSOFT_LOGLEVEL to a level above 0 gets the libraries' messages as usual. The host calls this before
    // its first call into OpenAL; later calls do nothing.
    static void quietLibraryLogging();
};

}  // namespace ember::host

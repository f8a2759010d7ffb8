/*
 * Opens, closes and renders OpenAL devices, which play on the system's default output or, in
 * loopback mode, render only when asked. The mode counts at the moment a device is opened:
 * loopback devices go into a list, and createContext and renderSamples look there, not at the
 * current mode. One mutex guards the mode, the rate and the list. The functions that can be a
 * program's first step into OpenAL silence the libraries' logging beforehand.
 */
#include "ember/platform/host/AudioOutput.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "ember/platform/host/HostLog.h"

namespace ember::host {

namespace {

// Extension entry points, looked up at run time because the OpenAL library may lack them. They
// stay null when the extension is absent.
struct LoopbackFunctions {
    LPALCLOOPBACKOPENDEVICESOFT openDevice = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isFormatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
};

// Guards the three variables below. It is not recursive, so code that runs under it must not call
// the functions here that lock it.
std::mutex g_mutex;
bool g_loopback = false;
int g_sampleRate = 44100;
// Loopback devices opened and not yet closed. The list only recognises them; the caller still owns
// and closes each one.
std::vector<ALCdevice*> g_loopbackDevices;

// ALSA's error handler, declared here so that the host needs neither ALSA's headers nor its library
// unless OpenAL loads it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Runs once, through quietLibraryLogging(). The environment variable it sets is inherited by
// programs started later.
void quietLibraries() {
    // A level other than 0 asks for the libraries' messages (0 is also what a program of ours that
    // started this one leaves behind).
    const char* level = std::getenv("ALSOFT_LOGLEVEL");
    if (level && std::strcmp(level, "0") != 0) return;
    // OpenAL Soft reads its log level when it first starts up.
    if (!level) ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // A driver list without "alsa", such as "null", means OpenAL will not try ALSA, so loading it
    // would be wasted. An unset or empty list, or one like "pulse,alsa", goes on.
    if (drivers && *drivers && !std::strstr(drivers, "alsa")) return;
    // OpenAL opens ALSA itself when it tries it; loaded first, ALSA is told to keep its messages
    // before they are made. It stays loaded, as it would be for OpenAL.
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    // Without the library there are no messages to drop, so this is no error.
    if (!alsa) return;
    auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&dropAlsaMessage);
}

// The lookup happens once, on the first call, and later calls return the same table. openDevice()
// calls this with g_mutex held, so nothing here may lock that mutex.
const LoopbackFunctions& loopbackFunctions() {
    AudioOutput::quietLibraryLogging();
    static const LoopbackFunctions functions = [] {
        LoopbackFunctions f;
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            f.openDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            f.isFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            f.renderSamples =
                reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        }
        return f;
    }();
    return functions;
}

// Each pointer is checked, since a library could name the extension and still fail to return an
// entry point.
bool loopbackAvailable() {
    const LoopbackFunctions& f = loopbackFunctions();
    return f.openDevice && f.isFormatSupported && f.renderSamples;
}

}  // namespace

// Devices that are already open keep their kind. On failure the mode and rate stay as they were.
bool AudioOutput::useLoopback(int sampleRate) {
    if (!loopbackAvailable()) {
        log("audio output: the OpenAL library has no ALC_SOFT_loopback");
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loopback = true;
    // Low rates are raised to 8000: 0 or 4000 becomes 8000, while 22050 is kept.
    g_sampleRate = std::max(8000, sampleRate);
    return true;
}

// The list and the rate are left alone, so loopback devices opened earlier can still get a context
// and render.
void AudioOutput::useDefaultDevice() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loopback = false;
}

bool AudioOutput::loopbackEnabled() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_loopback;
}

int AudioOutput::loopbackSampleRate() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sampleRate;
}

void AudioOutput::quietLibraryLogging() {
    static std::once_flag once;
    std::call_once(once, quietLibraries);
}

ALCdevice* AudioOutput::openDevice() {
    quietLibraryLogging();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loopback) return alcOpenDevice(nullptr);
    // The pointer cannot be null here, because g_loopback is set only after loopbackAvailable()
    // has found all three functions.
    ALCdevice* device = loopbackFunctions().openDevice(nullptr);
    if (device) g_loopbackDevices.push_back(device);
    return device;
}

// A loopback context takes the rate in force now, which can differ from the one set when the
// device was opened. The lock covers only the lookup, not the OpenAL calls.
ALCcontext* AudioOutput::createContext(ALCdevice* device) {
    if (!device) return nullptr;
    int rate = 0;
    bool loopback = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        loopback =
            std::find(g_loopbackDevices.begin(), g_loopbackDevices.end(), device) != g_loopbackDevices.end();
        rate = g_sampleRate;
    }
    if (!loopback) return alcCreateContext(device, nullptr);
    if (!loopbackFunctions().isFormatSupported(device, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        log("audio output: loopback format of %d Hz stereo 16-bit is not supported", rate);
        return nullptr;
    }
    // Name and value pairs, ended by a single 0. They must match the format just checked, and
    // renderSamples() relies on stereo 16-bit.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 0};
    return alcCreateContext(device, attributes);
}

bool AudioOutput::closeDevice(ALCdevice* device) {
    if (!device) return false;
    {
        // The device leaves the list before it is closed, so a later device given the same address
        // is not taken for a loopback one.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_loopbackDevices.erase(std::remove(g_loopbackDevices.begin(), g_loopbackDevices.end(), device),
                                g_loopbackDevices.end());
    }
    return alcCloseDevice(device) == ALC_TRUE;
}

bool AudioOutput::isLoopbackDevice(ALCdevice* device) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return device &&
           std::find(g_loopbackDevices.begin(), g_loopbackDevices.end(), device) != g_loopbackDevices.end();
}

// The buffer must hold two samples for each frame: 512 frames need room for 1024 values.
bool AudioOutput::renderSamples(ALCdevice* device, std::int16_t* interleaved, int frames) {
    if (!isLoopbackDevice(device) || !interleaved || frames < 0) return false;
    loopbackFunctions().renderSamples(device, interleaved, frames);
    return true;
}

void* AudioOutput::procAddress(const char* name) {
    quietLibraryLogging();
    if (!name) return nullptr;
    // Names that begin with "alc" belong to the device and context interface and the rest to AL
    // itself, each with its own lookup function.
    if (std::strncmp(name, "alc", 3) == 0) return alcGetProcAddress(nullptr, name);
    return alGetProcAddress(name);
}

}  // namespace ember::host

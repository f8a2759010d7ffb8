/*
 * Fills the engine's replaceable services with the host's: log lines, GL entry points, time,
 * files, preferences, accelerometer and audio. Small adapter functions convert between the
 * signatures of the two sides, and install() registers them once, guarded by a process-wide flag.
 * The log sink goes in first, so host lines written during the later steps already reach the
 * engine's log.
 */
#include "ember/platform/ios/EngineBindings.h"

#include "ember/audio/AudioServices.h"
#include "ember/core/Configuration.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/TimeOfDay.h"
#include "ember/core/UserDefault.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/GLProcAddress.h"
#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/TimeOfDay.h"
#include "ember/platform/ios/AudioHostServices.h"
#include "ember/platform/ios/Device.h"
#include "ember/platform/ios/FileUtilsApple.h"
#include "ember/platform/ios/UserDefaultsStore.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/scene/Layer.h"

namespace ember {

namespace {

bool installed = false;

void logHostLine(const char* line) {
    log("%s", line);
}

// The frame clock is the main run loop's.
bool hostTimeOfDay(TimeOfDay* out) {
    host::TimeOfDay now;
    // On failure the output keeps its old contents, so a caller must look at the result before
    // using it.
    if (!host::getTimeOfDay(&now)) return false;
    out->seconds = now.seconds;
    out->microseconds = now.microseconds;
    return true;
}

// The file utilities write and remove through the host's file manager.
const char* replaceFile(const std::string& path, const void* bytes, size_t size, int* error) {
    return host::FileManager::defaultManager().writeAtomically(path, bytes, size, error);
}

bool removeTree(const std::string& path) {
    return host::FileManager::defaultManager().removeTreeAtPath(path);
}

}  // namespace

void EngineBindings::install() {
    if (installed) return;
    // Set before the work, so a nested call from one of the steps below returns at once.
    installed = true;
    host::setLogSink(&logHostLine);
    installGLExtensionFunctions(&host::glProcAddress);
    Configuration::setGPUProbe(&GLCapabilities::readGPUInfo);
    setTimeOfDaySource(&hostTimeOfDay);
    FileUtils::setInstanceFactory(&FileUtilsApple::create);
    FileUtils::setFileSystem(&replaceFile, &removeTree);
    // Static because UserDefault is given its address and may use it long after this function has
    // returned.
    static UserDefaultsStore preferences;
    UserDefault::setPreferencesStore(&preferences);
    Layer::setDeviceAccelerometer([](bool on) { Device::setAccelerometerEnabled(on); },
                                  [](double seconds) { Device::setAccelerometerInterval(static_cast<float>(seconds)); });
    // Never destroyed: the audio engine may still let sounds go while the process exits.
    audio::AudioServices::install(new AudioHostServices());
}

}  // namespace ember

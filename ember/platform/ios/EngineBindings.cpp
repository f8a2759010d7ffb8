#include "ember/platform/ios/EngineBindings.h"

#include "ember/core/Configuration.h"
#include "ember/core/Log.h"
#include "ember/platform/host/GLProcAddress.h"
#include "ember/platform/host/HostLog.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"

namespace ember {

namespace {

bool installed = false;

void logHostLine(const char* line) {
    log("%s", line);
}

}  // namespace

void EngineBindings::install() {
    if (installed) return;
    installed = true;
    host::setLogSink(&logHostLine);
    installGLExtensionFunctions(&host::glProcAddress);
    Configuration::setGPUProbe(&GLCapabilities::readGPUInfo);
}

bool EngineBindings::isInstalled() {
    return installed;
}

}  // namespace ember

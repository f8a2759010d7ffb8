/*
 * Keeps a shared dictionary of facts about the engine and the GPU, with the capability flags and
 * limits mirrored in plain members for the getters. Creating the instance fills in the build facts
 * through init. GPU facts arrive only when gatherGPUInfo runs, which needs a probe installed by
 * setGPUProbe beforehand and a current GL context; it copies the probe's answers into both stores.
 */
#include "ember/core/Configuration.h"

#include "ember/core/EventCustom.h"

#include <cstring>
#include <new>

#include "ember/core/Log.h"
#include "ember/core/Version.h"

namespace ember {

namespace {

Configuration* s_sharedConfiguration = nullptr;
Configuration::GPUProbe gpuProbe = nullptr;

}  // namespace

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration) s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    // Drops only the reference held here, so the object outlives this call if someone else
    // retained it.
    if (s_sharedConfiguration) s_sharedConfiguration->release();
    s_sharedConfiguration = nullptr;
}

Configuration::Configuration() : _loadedEvent(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    if (_loadedEvent) _loadedEvent->release();
}

bool Configuration::init() {
    _valueDict["ember.version"] = Value(emberVersion());
    _valueDict["ember.compiled_with_profiler"] = Value(false);
    _valueDict["ember.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["ember.build_type"] = Value("RELEASE");
    return true;
}

// The probe is kept outside the instance, so it can be installed before getInstance is first
// called and it survives destroyInstance.
void Configuration::setGPUProbe(GPUProbe probe) {
    gpuProbe = probe;
}

void Configuration::gatherGPUInfo() {
    if (!gpuProbe) {
        log("Configuration::gatherGPUInfo: cannot probe the GPU: no current GL context can be reached (no "
            "GPU "
            "probe is installed)");
        return;
    }
    GPUInfo gpu;
    // A missing vendor string counts as no context. Returning here leaves the dictionary and the
    // members as they were.
    if (!gpuProbe(&gpu) || !gpu.vendor) {
        // No current context: every GL query would answer nothing.
        log("Configuration::gatherGPUInfo: cannot probe the GPU: no current GL context");
        return;
    }
    _valueDict["gl.vendor"] = Value(gpu.vendor);
    _valueDict["gl.renderer"] = Value(gpu.renderer);
    _valueDict["gl.version"] = Value(gpu.version);

    // Must be set before the storeFlag calls below, since checkForGLExtension searches this
    // string.
    _glExtensions = gpu.extensions;

    _maxTextureSize = gpu.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    _maxTextureUnits = gpu.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    _maxSamplesAllowed = gpu.maxSamplesAllowed;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // Records what the GPU reports; supportsETC and supportsS3TC return false regardless of these
    // two flags.
    storeFlag("gl.supports_ETC1", _supportsETC1, checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    storeFlag("gl.supports_S3TC", _supportsS3TC, checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    storeFlag("gl.supports_ATITC", _supportsATITC, checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    storeFlag("gl.supports_PVRTC", _supportsPVRTC, checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    // Does not depend on an extension: it turns true as soon as a probe succeeds.
    storeFlag("gl.supports_NPOT", _supportsNPOT, true);
    storeFlag("gl.supports_BGRA8888", _supportsBGRA8888,
              checkForGLExtension("GL_IMG_texture_format_BGRA888"));
    storeFlag("gl.supports_discard_framebuffer", _supportsDiscardFramebuffer,
              checkForGLExtension("GL_EXT_discard_framebuffer"));
    // Any vendor's vertex-array-object extension will do.
    storeFlag("gl.supports_vertex_array_object", _supportsShareableVAO,
              checkForGLExtension("vertex_array_object"));
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    const auto it = _valueDict.find(key);
    // Returns a reference into the dictionary on a hit, so a later write to the same key shows
    // through it.
    return it != _valueDict.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

bool Configuration::checkForGLExtension(const char* name) const {
    // A substring search, so "vertex_array_object" also matches "GL_OES_vertex_array_object".
    // Without an extension string every query is false.
    return _glExtensions && std::strstr(_glExtensions, name) != nullptr;
}

void Configuration::storeFlag(const char* key, bool& member, bool value) {
    // Writes the member and the dictionary entry together, so the getters and getValue agree.
    member = value;
    _valueDict[key] = Value(value);
}

}  // namespace ember

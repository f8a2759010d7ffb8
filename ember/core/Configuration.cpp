#include "ember/core/Configuration.h"

#include "ember/core/EventCustom.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <new>

#include "ember/core/Log.h"
#include "ember/core/Version.h"

namespace ember {

namespace {

Configuration* s_sharedConfiguration = nullptr;

const char* glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : nullptr;
}

}  // namespace

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new (std::nothrow) Configuration();
        if (s_sharedConfiguration) s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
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

void Configuration::gatherGPUInfo() {
    const char* vendor = glString(GL_VENDOR);
    if (!vendor) {
        // No current context: every GL query would answer nothing.
        log("Configuration: cannot probe the GPU: no current GL context");
        return;
    }
    _valueDict["gl.vendor"] = Value(vendor);
    _valueDict["gl.renderer"] = Value(glString(GL_RENDERER));
    _valueDict["gl.version"] = Value(glString(GL_VERSION));

    _glExtensions = glString(GL_EXTENSIONS);

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);

    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &_maxTextureUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);

    // Only GPUs with a multisample extension know this limit; elsewhere the query is an invalid
    // enum, which is taken here so that it is not reported against a later, unrelated GL call.
    _maxSamplesAllowed = 0;
    glGetIntegerv(GL_MAX_SAMPLES_APPLE, &_maxSamplesAllowed);
    if (glGetError() == GL_INVALID_ENUM) _maxSamplesAllowed = 0;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    storeFlag("gl.supports_ETC1", _supportsETC1, checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    storeFlag("gl.supports_S3TC", _supportsS3TC, checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    storeFlag("gl.supports_ATITC", _supportsATITC, checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    storeFlag("gl.supports_PVRTC", _supportsPVRTC, checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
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
    return it != _valueDict.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

bool Configuration::checkForGLExtension(const char* name) const {
    return _glExtensions && std::strstr(_glExtensions, name) != nullptr;
}

void Configuration::storeFlag(const char* key, bool& member, bool value) {
    member = value;
    _valueDict[key] = Value(value);
}

}  // namespace ember

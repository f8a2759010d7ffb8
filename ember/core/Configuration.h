#pragma once

#include <string>

#include "ember/core/Ref.h"
#include "ember/core/Value.h"

namespace ember {

class EventCustom;

// What the GPU probe reads of the current GL context. The strings are GL's own, valid while that
// context lives.
struct GPUInfo {
    const char* vendor = nullptr;
    const char* renderer = nullptr;
    const char* version = nullptr;
    const char* extensions = nullptr;
    int maxTextureSize = 0;
    int maxTextureUnits = 0;
    // 0 when the context knows no such limit.
    int maxSamplesAllowed = 0;
};

// The engine's facts about itself, filled at creation, and about the GPU, filled by gatherGPUInfo
// once a GL context exists. Capability getters report false or 0 until the probe ran.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    // Stores the engine version and the build facts.
    bool init();
    // Reads the GL strings, limits and extensions through the installed GPU probe; needs a current
    // GL context.
    void gatherGPUInfo();

    // Fills the GPU facts from the current GL context; false when there is none. The renderer provides
    // one (GLCapabilities::readGPUInfo) and the platform installs it; without one nothing is probed.
    using GPUProbe = bool (*)(GPUInfo* info);
    static void setGPUProbe(GPUProbe probe);

    // The stored value under the key, otherwise `defaultValue` itself (keep the default alive for as
    // long as the reference is used).
    const Value& getValue(const std::string& key, const Value& defaultValue) const;
    // Every stored fact, as the indented description of a map.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 and S3TC pictures are always decoded in software, whatever the GPU offers.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsVertexArrayObject() const { return _supportsShareableVAO; }
    int getMaxDirectionalLights() const { return _maxDirLightInShader; }
    int getMaxPointLights() const { return _maxPointLightInShader; }
    int getMaxSpotLights() const { return _maxSpotLightInShader; }

private:
    Configuration();

    bool checkForGLExtension(const char* name) const;
    void storeFlag(const char* key, bool& member, bool value);

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // GL's own string, neither copied nor owned.
    const char* _glExtensions = nullptr;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
    // Announces a loaded configuration file; this engine loads none, so it is never posted.
    EventCustom* _loadedEvent = nullptr;
};

}  // namespace ember

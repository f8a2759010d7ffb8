/*
 * Compiles and links the built-in shader programs up front and hands them out by key from a single
 * shared instance. A table pairs each key with its vertex and fragment text; creating the instance
 * walks that table, stores the programs that link and then connects the sprite program to its two
 * twins. Lit programs also carry light limits taken from the configuration, so a
 * configuration-loaded event rebuilds them in place. Creating, reloading and destroying programs
 * all issue GL calls, so a current GL context is needed for each.
 */
#include "ember/renderer/GLProgramCache.h"

#include <cstdio>
#include <new>

#include "ember/core/Configuration.h"
#include "ember/core/EventListenerCustom.h"
#include "ember/core/Log.h"
#include "ember/renderer/RenderDirector.h"
#include "ember/renderer/Shaders.h"

namespace ember {

namespace {

// Owns the reference from construction. It is assigned before init() runs, so a nested
// getInstance() call during loading gets the partly filled cache instead of starting a second one.
GLProgramCache* instance = nullptr;

struct BuiltinTexts {
    const char* key;
    const char* vertex;
    const char* fragment;
    // True when the shader texts need the light-count defines in front of them. Rows marked true
    // must also be listed in reloadLightPrograms(), or they keep the old limits after a
    // configuration change.
    bool lit;
};

// In the order the programs are made.
const BuiltinTexts kBuiltins[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, positionTextureColor_vert, positionTextureColor_frag,
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, positionTextureColor_noMVP_vert,
     positionTextureColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, positionTextureColor_vert,
     positionTextureColorAlphaTest_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, positionTextureColor_noMVP_vert,
     positionTextureColorAlphaTest_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR, positionColor_vert, positionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE, positionColorTextureAsPointsize_vert,
     positionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, positionTextureColor_noMVP_vert, positionColor_frag,
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, positionTexture_vert, positionTexture_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, positionTexture_vert, positionTexture_uColor_frag,
     false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, positionTextureColor_vert, positionTextureA8Color_frag,
     false},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, position_uColor_vert, positionColor_frag, false},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, positionColorLengthTexture_vert,
     positionColorLengthTexture_frag, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, positionTextureColor_vert,
     labelDistanceFieldNormal_frag, false},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, positionTextureColor_vert, labelDistanceFieldGlow_frag,
     false},
    {GLProgram::SHADER_UI_GRAY_SCALE, positionTextureColor_noMVP_vert, grayScale_frag, false},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, positionTextureColor_vert, labelNormal_frag, false},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, positionTextureColor_vert, labelOutline_frag, false},
    {GLProgram::SHADER_3D_POSITION, shader3DPositionTexture_vert, shader3DColor_frag, false},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, shader3DPositionTexture_vert, shader3DColorTexture_frag, false},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, shader3DSkinPositionTexture_vert, shader3DColorTexture_frag,
     false},
    {GLProgram::SHADER_3D_POSITION_NORMAL, shader3DPositionNormalTexture_vert, shader3DColorNormal_frag,
     true},
    {GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, shader3DPositionNormalTexture_vert,
     shader3DColorNormalTexture_frag, true},
    {GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, shader3DSkinPositionNormalTexture_vert,
     shader3DColorNormalTexture_frag, true},
    {GLProgram::SHADER_3D_PARTICLE_TEXTURE, shader3DParticle_vert, shader3DParticleTexture_frag, false},
    {GLProgram::SHADER_3D_PARTICLE_COLOR, shader3DParticle_vert, shader3DParticleColor_frag, false},
    {GLProgram::SHADER_3D_SKYBOX, shader3DSkybox_vert, shader3DSkybox_frag, false},
    {GLProgram::SHADER_3D_TERRAIN, shader3DTerrain_vert, shader3DTerrain_frag, false},
    {GLProgram::SHADER_CAMERA_CLEAR, cameraClear_vert, cameraClear_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP, positionTexture_noMVP_vert, positionTexture_frag, false},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_DEPTH_NO_MVP, positionTextureDepth_noMVP_vert, positionTexture_frag,
     false},
};

// A new row needs BUILTIN_PROGRAM_COUNT, now 30, raised with it, which in turn sizes the key array
// in GLProgram.
static_assert(sizeof(kBuiltins) / sizeof(kBuiltins[0]) == GLProgram::BUILTIN_PROGRAM_COUNT,
              "every built-in key has its texts");

// Compares key text, not pointers, so a string built at run time matches too. The result points
// into the static table and needs no release; an unknown key gives null.
const BuiltinTexts* findBuiltin(const std::string& key) {
    for (const BuiltinTexts& builtin : kBuiltins) {
        if (key == builtin.key) return &builtin;
    }
    return nullptr;
}

}  // namespace

// Builds the cache on first use. After a failed allocation or init the pointer is null again, so
// the next call retries and callers must be ready for null.
GLProgramCache* GLProgramCache::getInstance() {
    if (!instance) {
        instance = new (std::nothrow) GLProgramCache();
        if (instance && !instance->init()) {
            instance->release();
            instance = nullptr;
        }
    }
    return instance;
}

// Drops the shared reference; a later getInstance() compiles everything afresh. Does nothing when
// no instance exists.
void GLProgramCache::destroyInstance() {
    if (!instance) return;
    instance->release();
    instance = nullptr;
}

GLProgramCache::GLProgramCache() {
    _programs.max_load_factor(1.0f);
}

GLProgramCache::~GLProgramCache() {
    // The listener's callback captures this, so it is unregistered before the references to it and
    // to the dispatcher are given up.
    if (_dispatcher && _configLoadedListener) {
        if (RenderDirector* director = RenderDirector::get())
            director->removeEventListener(_dispatcher, _configLoadedListener);
    }
    if (_configLoadedListener) _configLoadedListener->release();
    if (_dispatcher) _dispatcher->release();
    // Gives back the creation reference of each stored program. Twins are held separately by the
    // program that uses them, so the map's unspecified order does no harm here.
    for (auto& entry : _programs) entry.second->release();
}

// Succeeds even if some programs failed or no listener could be registered: the cache then lacks
// those keys, or does not react to configuration loads.
bool GLProgramCache::init() {
    loadBuiltinPrograms();
    RenderDirector* director = RenderDirector::get();
    _configLoadedListener =
        EventListenerCustom::create("config_file_loaded", [this](EventCustom*) { reloadLightPrograms(); });
    _dispatcher = director && _configLoadedListener
                      ? director->addEventListenerWithFixedPriority(_configLoadedListener, -1)
                      : nullptr;
    // The extra reference is taken only once registration has succeeded, and the destructor
    // releases it. Otherwise the pointer is cleared without a release, because no reference was
    // taken.
    if (_dispatcher) {
        _configLoadedListener->retain();
    } else {
        _configLoadedListener = nullptr;
    }
    return true;
}

void GLProgramCache::loadBuiltinPrograms() {
    for (const BuiltinTexts& builtin : kBuiltins) {
        auto* program = new (std::nothrow) GLProgram();
        if (!program) continue;
        // On success the map takes over the creation reference; on failure it is released here and
        // the loop goes on, so one bad shader does not block the rest.
        if (loadBuiltinProgram(program, builtin.key)) {
            _programs.emplace(builtin.key, program);
        } else {
            log("GLProgramCache::loadBuiltinPrograms: the built-in program %s is not available", builtin.key);
            program->release();
        }
    }
    // The sprites' program draws untinted runs through the texture-only one.
    if (GLProgram* tinted = getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)) {
        // Linked after the loop because the twins are rows 28 and 29, counting from 0, while the
        // tinted program is row 1. A twin that failed to load is passed as null, which means none.
        tinted->setUntintedTwin(getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP));
        tinted->setDepthTwin(getProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_DEPTH_NO_MVP));
    }
}

// Fills an existing program object, which lets first loading and reloading share the same steps:
// compile, bind, link, locate uniforms. False leaves the program's ownership with the caller.
bool GLProgramCache::loadBuiltinProgram(GLProgram* program, const std::string& key) {
    const BuiltinTexts* builtin = findBuiltin(key);
    if (!builtin || !program) return false;

    bool ready;
    if (builtin->lit) {
        // These defines carry values, so they are joined to the source text instead of going
        // through the compileTimeDefines argument, which takes names. Both stages get the same
        // limits, keeping array sizes declared from them in agreement.
        const std::string defines = makeLightDefines();
        const std::string vertex = defines + builtin->vertex;
        const std::string fragment = defines + builtin->fragment;
        ready = program->initWithSources(vertex.c_str(), fragment.c_str());
    } else {
        ready = program->initWithSources(builtin->vertex, builtin->fragment);
    }
    if (!ready) return false;
    // An attribute binding takes effect at the next link, so this has to sit between
    // initWithSources(), which creates the GL program, and link().
    if (key == GLProgram::SHADER_NAME_POSITION_U_COLOR) program->bindAttribLocation("aVertex", 0);
    if (!program->link()) return false;
    // Uniform locations are assigned by linking, so they can be looked up only now.
    program->locateBuiltinUniforms();
    return true;
}

// Rebuilds the three lit programs with the current light limits. The GLProgram objects stay the
// same, so pointers held elsewhere remain valid, but the GL program name and uniform locations
// read earlier must be fetched again.
void GLProgramCache::reloadLightPrograms() {
    for (const char* key :
         {GLProgram::SHADER_3D_POSITION_NORMAL, GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
          GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE}) {
        GLProgram* program = getProgram(key);
        if (!program) continue;
        // Deletes the old GL objects and the cached uniform values first; a stale cache would
        // suppress writes that the newly linked program still needs.
        program->reset();
        loadBuiltinProgram(program, key);
    }
}

// Returns a borrowed pointer: a caller that keeps it beyond the cache's life must retain it. Null
// means the key is unknown or its program failed to load.
GLProgram* GLProgramCache::getProgram(const std::string& key) const {
    auto found = _programs.find(key);
    return found == _programs.end() ? nullptr : found->second;
}

// Produces three define lines, each limit falling back to 1 without a configuration. The newline
// at each end keeps the defines on lines of their own when source text follows.
std::string GLProgramCache::makeLightDefines() {
    const Configuration* configuration = Configuration::getInstance();
    // The fixed text is about 100 characters and a 32-bit int prints in at most 11, so three
    // numbers bring it to roughly 131, well inside 256.
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n\n#define MAX_POINT_LIGHT_NUM %d \n\n#define "
                  "MAX_SPOT_LIGHT_NUM %d \n",
                  configuration ? configuration->getMaxDirectionalLights() : 1,
                  configuration ? configuration->getMaxPointLights() : 1,
                  configuration ? configuration->getMaxSpotLights() : 1);
    return text;
}

}  // namespace ember

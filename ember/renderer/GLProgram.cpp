/*
 * Builds GL programs from shader sources, records their attributes and uniforms, and skips uniform
 * values that were already sent. The order is initWithSources, then any attribute bindings, then
 * link, then locateBuiltinUniforms; after that, use makes the program current and
 * applyBuiltinUniforms fills in matrices, time and random numbers. The setters pass through
 * cacheUniformValue, which remembers the bytes last sent to each location. That memory belongs to
 * one GL program, so it is emptied when the program is made anew or dropped.
 */
#include "ember/renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/core/Log.h"
#include "ember/renderer/GLStateCache.h"
#include "ember/renderer/RenderEnvironment.h"

namespace ember {

// The named constants below point into this table by index, so a key inserted in the middle shifts
// the meaning of the constants after it; add new keys at the end and raise the count.
const char* const GLProgram::BUILTIN_PROGRAM_KEYS[BUILTIN_PROGRAM_COUNT] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderUIGrayScale",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DParticleColor",
    "Shader3DParticleTexture",
    "Shader3DSkybox",
    "Shader3DTerrain",
    "ShaderCameraClear",
    "ShaderPositionTexture_noMVP",
    "ShaderPositionTextureDepth_noMVP",
};

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = BUILTIN_PROGRAM_KEYS[0];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = BUILTIN_PROGRAM_KEYS[1];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = BUILTIN_PROGRAM_KEYS[2];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = BUILTIN_PROGRAM_KEYS[3];
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = BUILTIN_PROGRAM_KEYS[4];
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE = BUILTIN_PROGRAM_KEYS[5];
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = BUILTIN_PROGRAM_KEYS[6];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = BUILTIN_PROGRAM_KEYS[7];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = BUILTIN_PROGRAM_KEYS[8];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = BUILTIN_PROGRAM_KEYS[9];
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = BUILTIN_PROGRAM_KEYS[10];
const char* const GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = BUILTIN_PROGRAM_KEYS[11];
const char* const GLProgram::SHADER_UI_GRAY_SCALE = BUILTIN_PROGRAM_KEYS[12];
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = BUILTIN_PROGRAM_KEYS[13];
const char* const GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = BUILTIN_PROGRAM_KEYS[14];
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = BUILTIN_PROGRAM_KEYS[15];
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = BUILTIN_PROGRAM_KEYS[16];
const char* const GLProgram::SHADER_3D_POSITION = BUILTIN_PROGRAM_KEYS[17];
const char* const GLProgram::SHADER_3D_POSITION_TEXTURE = BUILTIN_PROGRAM_KEYS[18];
const char* const GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = BUILTIN_PROGRAM_KEYS[19];
const char* const GLProgram::SHADER_3D_POSITION_NORMAL = BUILTIN_PROGRAM_KEYS[20];
const char* const GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = BUILTIN_PROGRAM_KEYS[21];
const char* const GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = BUILTIN_PROGRAM_KEYS[22];
const char* const GLProgram::SHADER_3D_PARTICLE_COLOR = BUILTIN_PROGRAM_KEYS[23];
const char* const GLProgram::SHADER_3D_PARTICLE_TEXTURE = BUILTIN_PROGRAM_KEYS[24];
const char* const GLProgram::SHADER_3D_SKYBOX = BUILTIN_PROGRAM_KEYS[25];
const char* const GLProgram::SHADER_3D_TERRAIN = BUILTIN_PROGRAM_KEYS[26];
const char* const GLProgram::SHADER_CAMERA_CLEAR = BUILTIN_PROGRAM_KEYS[27];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_NO_MVP = BUILTIN_PROGRAM_KEYS[28];
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_DEPTH_NO_MVP = BUILTIN_PROGRAM_KEYS[29];

// Indexed by the same UNIFORM_ constants as _builtInUniforms, so both orders must agree; the four
// samplers have to stay consecutive because locateBuiltinUniforms adds the texture unit to
// UNIFORM_SAMPLER0.
const char* const GLProgram::UNIFORM_NAMES[UNIFORM_MAX] = {
    "EM_AmbientColor", "EM_PMatrix",  "EM_MVMatrix", "EM_MVPMatrix", "EM_NormalMatrix",
    "EM_Time",         "EM_SinTime",  "EM_CosTime",  "EM_Random01",  "EM_Texture0",
    "EM_Texture1",     "EM_Texture2", "EM_Texture3",
};
// Has no slot in UNIFORM_NAMES and, with its EM_ prefix, is left out of the user uniforms as well,
// so its location has to be asked for by name.
const char* const GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "EM_alpha_value";

// A name's index is the location it is bound to, up to VERTEX_ATTRIB_NORMAL; names past that get
// theirs from the linker unless a caller binds them.
const char* const GLProgram::ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX] = {
    "a_position",  "a_color",  "a_texCoord",    "a_texCoord1",  "a_texCoord2",
    "a_texCoord3", "a_normal", "a_blendWeight", "a_blendIndex",
};

const std::string GLProgram::noDefines;

namespace {

// Locations the standard attributes get before every link.
constexpr int kBoundAttributeCount = GLProgram::VERTEX_ATTRIB_NORMAL + 1;

// Put in front of the source of each shader, which then uses these names without declaring them.
// Those a program does not use are not active after linking and report location -1.
// EM_AmbientColor is not among them: a shader that wants it declares it itself.
const char* const kBuiltinHeader =
    "uniform mat4 EM_PMatrix;\n"
    "uniform mat4 EM_MVMatrix;\n"
    "uniform mat4 EM_MVPMatrix;\n"
    "uniform mat3 EM_NormalMatrix;\n"
    "uniform vec4 EM_Time;\n"
    "uniform vec4 EM_SinTime;\n"
    "uniform vec4 EM_CosTime;\n"
    "uniform vec4 EM_Random01;\n"
    "uniform sampler2D EM_Texture0;\n"
    "uniform sampler2D EM_Texture1;\n"
    "uniform sampler2D EM_Texture2;\n"
    "uniform sampler2D EM_Texture3;\n"
    "//EM INCLUDES END\n"
    "\n";

// The reported length counts the closing zero, so 1 means an empty log. The string is made that
// long for GL to write into, then cut at the zero: "bad" is reported as 4 and ends as 3
// characters.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, &text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

GLProgram::GLProgram() = default;

GLProgram::~GLProgram() {
    if (_untintedTwin) _untintedTwin->release();
    if (_depthTwin) _depthTwin->release();
    deleteGLObjects();
}

void GLProgram::setDepthTwin(GLProgram* twin) {
    // A program that retained itself would never reach a count of zero.
    if (twin == this) return;
    // Retaining before releasing keeps the twin alive when the same one is set again.
    if (twin) twin->retain();
    if (_depthTwin) _depthTwin->release();
    _depthTwin = twin;
}

void GLProgram::setUntintedTwin(GLProgram* twin) {
    if (twin == this) return;
    if (twin) twin->retain();
    if (_untintedTwin) _untintedTwin->release();
    _untintedTwin = twin;
}

// Zeroing the ids makes a second call do nothing, which initWithSources, reset and the destructor
// rely on.
void GLProgram::deleteGLObjects() {
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program) GL::deleteProgram(_program);
    _program = 0;
}

// Semicolons separate the defines: "A;B 1" becomes the lines "#define A" and "#define B 1". The
// list must not end with one, since that would leave a #define without a name.
std::string GLProgram::makeDefinesText(const std::string& compileTimeDefines) {
    if (compileTimeDefines.empty()) return std::string();
    std::string text = "#define ";
    for (char c : compileTimeDefines) {
        if (c == ';')
            text += "\n#define ";
        else
            text += c;
    }
    text += '\n';
    return text;
}

const char* GLProgram::builtinUniformHeader() {
    return kBuiltinHeader;
}

bool GLProgram::initWithSources(const char* vertexSource, const char* fragmentSource,
                                const std::string& compileTimeDefines) {
    // A program initialised twice would otherwise leave its first GL objects behind.
    deleteGLObjects();
    _program = glCreateProgram();
    const std::string defines = makeDefinesText(compileTimeDefines);

    // A null source is skipped, not refused. After a failed compile the ids stay set; the next
    // initWithSources, reset or the destructor deletes them.
    if (vertexSource && !compileShader(&_vertShader, GL_VERTEX_SHADER, vertexSource, defines)) return false;
    if (fragmentSource && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource, defines))
        return false;
    if (_vertShader) glAttachShader(_program, _vertShader);
    if (_fragShader) glAttachShader(_program, _fragShader);
    // A fresh program has none of the remembered values, so keeping them would suppress sends that
    // are needed.
    _hashForUniforms.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const char* source, const std::string& defines) {
    if (!source) return false;
    // ES 2 fragment shaders have no default precision for floats, and highp is optional there.
    // This text must come first because the header already declares float uniforms.
    const char* precision = type == GL_VERTEX_SHADER ? "precision highp float;\n precision highp int;\n"
                                                     : "precision mediump float;\n precision mediump int;\n";
    // GL joins the four strings in this order, so the source can test the defines, and a #version
    // line in the source would come too late to be valid.
    const GLchar* sources[] = {precision, kBuiltinHeader, defines.c_str(), source};
    *shader = glCreateShader(type);
    glShaderSource(*shader, 4, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        log("GLProgram::compileShader: %s shader compile error: %s",
            type == GL_VERTEX_SHADER ? "vertex" : "fragment", shaderLog(*shader).c_str());
        return false;
    }
    return true;
}

void GLProgram::bindStandardAttributes() {
    // Bindings take effect at the next link, so this runs before glLinkProgram; it also overrides
    // what a caller bound for these names.
    for (int i = 0; i < kBoundAttributeCount; ++i) glBindAttribLocation(_program, i, ATTRIBUTE_NAMES[i]);
}

// Belongs between initWithSources and link: a binding made after linking changes nothing until
// another link.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    return glGetAttribLocation(_program, attributeName.c_str());
}

// Meaningful after a successful link; a name that is not active gives -1, which the setters
// ignore.
GLint GLProgram::getUniformLocation(const std::string& uniformName) const {
    return glGetUniformLocation(_program, uniformName.c_str());
}

bool GLProgram::link() {
    if (!_program) {
        log("GLProgram::link: no program to link");
        return false;
    }
    bindStandardAttributes();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    if (linked) {
        collectAttributes();
        collectUniforms();
    } else {
        log("GLProgram::link: link error in program %u: %s", _program, programLog(_program).c_str());
    }

    // The shaders go whether linking succeeded or not: GL only marks attached shaders for deletion
    // and keeps them until the program is gone. Zeroed ids keep deleteGLObjects from deleting them
    // again.
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    return linked;
}

void GLProgram::collectAttributes() {
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &count);
    if (count < 1) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    // One buffer sized for the longest active name serves the whole loop; the length GL returns
    // for each name leaves out the closing zero.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        AttributeInfo info;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                          &info.size, &info.type, name.data());
        info.name.assign(name.data(), static_cast<size_t>(length));
        info.index = static_cast<GLuint>(glGetAttribLocation(_program, info.name.c_str()));
        _vertexAttribs[info.name] = info;
    }
}

void GLProgram::collectUniforms() {
    GLint count = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    if (count < 1) return;
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 1) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        UniformInfo info;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                           &info.size, &info.type, name.data());
        info.name.assign(name.data(), static_cast<size_t>(length));
        // Names with this prefix are kept out of the user uniforms; locateBuiltinUniforms handles
        // those in UNIFORM_NAMES.
        if (info.name.compare(0, 3, "EM_") == 0) continue;
        // Arrays are reported with the suffix of their first element.
        if (maxLength >= 4) {
            const size_t bracket = info.name.rfind('[');
            // "u_weights[0]" is stored as "u_weights", which still gives the first element's
            // location when looked up.
            if (bracket != std::string::npos) info.name.erase(bracket);
        }
        info.location = glGetUniformLocation(_program, info.name.c_str());
        // Takes one pending GL error so that it is not reported against a later call.
        glGetError();
        _userUniforms[info.name] = info;
    }
}

// Needs a linked program. Absent uniforms get -1, and the flags derived from that let
// applyBuiltinUniforms skip work such as a matrix product or inverse for a value the shader does
// not read.
void GLProgram::locateBuiltinUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i)
        _builtInUniforms[i] = glGetUniformLocation(_program, UNIFORM_NAMES[i]);

    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform calls act on the current program, so this one must be current before its samplers
    // are pointed at units 0 to 3.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniform1i(location, unit);
    }
}

void GLProgram::use() {
    GL::useProgram(_program);
}

GLProgram::UniformInfo* GLProgram::getUniform(const std::string& name) {
    auto found = _userUniforms.find(name);
    return found == _userUniforms.end() ? nullptr : &found->second;
}

GLProgram::AttributeInfo* GLProgram::getAttribute(const std::string& name) {
    auto found = _vertexAttribs.find(name);
    return found == _vertexAttribs.end() ? nullptr : &found->second;
}

bool GLProgram::cacheUniformValue(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    auto found = _hashForUniforms.find(location);
    if (found == _hashForUniforms.end()) {
        const auto* begin = static_cast<const unsigned char*>(data);
        _hashForUniforms.emplace(location, std::vector<unsigned char>(begin, begin + bytes));
        return true;
    }
    std::vector<unsigned char>& cached = found->second;
    // A shorter cached value cannot be equal, and is not read past its end.
    if (cached.size() >= bytes && std::memcmp(cached.data(), data, bytes) == 0) return false;
    // The buffer grows but does not shrink; only as many bytes as the new value has are compared
    // and replaced.
    if (cached.size() < bytes) cached.resize(bytes);
    std::memcpy(cached.data(), data, bytes);
    return true;
}

// Like the setters below, makes no GL call when the same value is set twice in a row.
void GLProgram::setUniform1i(GLint location, GLint i1) {
    if (cacheUniformValue(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniform1f(GLint location, GLfloat f1) {
    if (cacheUniformValue(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniform2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat v[2] = {f1, f2};
    if (cacheUniformValue(location, v, sizeof(v))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat v[3] = {f1, f2, f3};
    if (cacheUniformValue(location, v, sizeof(v))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat v[4] = {f1, f2, f3, f4};
    if (cacheUniformValue(location, v, sizeof(v))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniform1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (cacheUniformValue(location, floats, sizeof(float) * numberOfArrays))
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniform2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (cacheUniformValue(location, floats, sizeof(float) * 2 * numberOfArrays))
        glUniform2fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// numberOfArrays counts vectors: 2 reads 6 floats, or 24 bytes, so the caller's array must hold
// that many.
void GLProgram::setUniform3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (cacheUniformValue(location, floats, sizeof(float) * 3 * numberOfArrays))
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniform4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (cacheUniformValue(location, floats, sizeof(float) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

// Each matrix is 9 floats. ES 2 accepts only GL_FALSE for transposing, so the data must already be
// column by column.
void GLProgram::setUniformMatrix3fv(GLint location, const GLfloat* matrixArray,
                                    unsigned int numberOfMatrices) {
    if (cacheUniformValue(location, matrixArray, sizeof(float) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformMatrix4fv(GLint location, const GLfloat* matrixArray,
                                    unsigned int numberOfMatrices) {
    if (cacheUniformValue(location, matrixArray, sizeof(float) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

// Call with this program current and after locateBuiltinUniforms, whose flags decide what is
// computed. Matrices go through the cache, so drawing again with the same ones sends nothing.
void GLProgram::applyBuiltinUniforms(const Mat4& matrixMV) {
    RenderEnvironment* environment = RenderEnvironment::get();
    const Mat4& matrixP = environment->getProjectionMatrix();

    if (_flags.usesP) setUniformMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], matrixP.m, 1);
    if (_flags.usesMV) setUniformMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], matrixMV.m, 1);
    if (_flags.usesMVP) {
        const Mat4 matrixMVP = matrixP * matrixMV;
        setUniformMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], matrixMVP.m, 1);
    }
    if (_flags.usesNormal) {
        // A copy, since inverse and transpose work in place. The inverse transpose keeps normals
        // at right angles to surfaces under uneven scaling: a scale of 2 along x becomes 0.5 for
        // the normal's x.
        Mat4 mvInverse = matrixMV;
        mvInverse.m[12] = mvInverse.m[13] = mvInverse.m[14] = 0.0f;
        mvInverse.inverse();
        mvInverse.transpose();
        // Takes the upper 3x3 column by column, leaving out the fourth entry of each column.
        const GLfloat normal[9] = {mvInverse.m[0], mvInverse.m[1], mvInverse.m[2],
                                   mvInverse.m[4], mvInverse.m[5], mvInverse.m[6],
                                   mvInverse.m[8], mvInverse.m[9], mvInverse.m[10]};
        setUniformMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }
    if (_flags.usesTime) {
        // Time is counted in frames, not read from a clock: 120 frames at an interval of 1/60 give
        // 2, and EM_Time becomes (0.2, 2, 4, 8).
        const float time = static_cast<float>(environment->getTotalFrames()) *
                           static_cast<float>(environment->getAnimationInterval());
        setUniform4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniform4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                     std::sin(time));
        setUniform4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                     std::cos(time));
    }
    if (_flags.usesRandom) {
        // Dividing by 2^31 brings rand into 0 to 1. With a RAND_MAX of 2147483647 the largest
        // result rounds up to 2^31 as a float, so exactly 1 can occur.
        const float scale = 1.0f / 2147483648.0f;
        // Separate statements fix the order of the draws, which the arguments of one call would
        // leave open.
        const float r0 = static_cast<float>(std::rand()) * scale;
        const float r1 = static_cast<float>(std::rand()) * scale;
        const float r2 = static_cast<float>(std::rand()) * scale;
        const float r3 = static_cast<float>(std::rand()) * scale;
        setUniform4f(_builtInUniforms[UNIFORM_RANDOM01], r0, r1, r2, r3);
    }
}

// Puts the object back to having no GL program. It is ready again only after initWithSources, link
// and locateBuiltinUniforms; the twins are kept.
void GLProgram::reset() {
    deleteGLObjects();
    for (GLint& location : _builtInUniforms) location = 0;
    _hashForUniforms.clear();
}

std::string GLProgram::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

}  // namespace ember

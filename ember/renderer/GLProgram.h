#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "ember/core/Mat4.h"
#include "ember/core/Ref.h"

namespace ember {

// One linked GLSL ES 1.00 program. Both shaders are compiled behind a prologue that declares the
// engine's built-in uniforms; the standard attribute names are bound to fixed locations before the
// link. Uniform writes go through a per-location cache of the last value sent, so a write that
// changes nothing issues no GL call.
class GLProgram : public Ref {
public:
    enum BuiltinUniform {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Locations bound before every link.
    enum AttributeIndex {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_MAX,
    };

    struct UniformInfo {
        GLint location = -1;
        GLint size = 0;
        GLenum type = 0;
        std::string name;
    };

    struct AttributeInfo {
        GLuint index = 0;
        GLint size = 0;
        GLenum type = 0;
        std::string name;
    };

    // The keys of the built-in programs, in their table order.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;
    static const char* const SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE;
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_TEXTURE;
    static const char* const SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* const SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* const SHADER_NAME_POSITION_U_COLOR;
    static const char* const SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* const SHADER_UI_GRAY_SCALE;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* const SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* const SHADER_NAME_LABEL_NORMAL;
    static const char* const SHADER_NAME_LABEL_OUTLINE;
    static const char* const SHADER_3D_POSITION;
    static const char* const SHADER_3D_POSITION_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* const SHADER_3D_POSITION_NORMAL;
    static const char* const SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;
    static const char* const SHADER_3D_PARTICLE_COLOR;
    static const char* const SHADER_3D_PARTICLE_TEXTURE;
    static const char* const SHADER_3D_SKYBOX;
    static const char* const SHADER_3D_TERRAIN;
    static const char* const SHADER_CAMERA_CLEAR;
    // The texture alone, positions already in world space: the untinted twin of
    // SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP.
    static const char* const SHADER_NAME_POSITION_TEXTURE_NO_MVP;
    // The same with the depth taken from the vertex colour's red and green bytes (a 16-bit value):
    // what the occlusion pass draws untinted sprites with.
    static const char* const SHADER_NAME_POSITION_TEXTURE_DEPTH_NO_MVP;
    static constexpr int BUILTIN_PROGRAM_COUNT = 30;
    // Every key, in table order.
    static const char* const BUILTIN_PROGRAM_KEYS[BUILTIN_PROGRAM_COUNT];

    // Built-in uniform names, indexed by BuiltinUniform.
    static const char* const UNIFORM_NAMES[UNIFORM_MAX];
    // The alpha-test reference of the alpha-test programs.
    static const char* const UNIFORM_NAME_ALPHA_TEST_VALUE;

    // Attribute names, indexed by AttributeIndex.
    static const char* const ATTRIBUTE_NAMES[VERTEX_ATTRIB_MAX];

    static const std::string noDefines;

    GLProgram();
    ~GLProgram() override;

    // Creates the program and compiles the given shaders into it (a null source is skipped). False,
    // with the compiler's log, when a shader does not compile. Defines are names joined by ';'.
    bool initWithSources(const char* vertexSource, const char* fragmentSource,
                         const std::string& compileTimeDefines = noDefines);
    // Binds the standard attributes, links and records the program's attributes and user uniforms.
    // False, with the linker's log, when the link fails.
    bool link();
    void locateBuiltinUniforms();

    void use();
    void applyBuiltinUniforms(const Mat4& modelView);

    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& uniformName) const;
    GLint getBuiltinUniformLocation(BuiltinUniform uniform) const { return _builtInUniforms[uniform]; }

    UniformInfo* getUniform(const std::string& name);
    AttributeInfo* getAttribute(const std::string& name);
    const std::unordered_map<std::string, UniformInfo>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, AttributeInfo>& getVertexAttribs() const { return _vertexAttribs; }

    // Setters: the GL call is issued only when the value differs from the last one sent to the
    // location; a location of -1 does nothing.
    void setUniform1i(GLint location, GLint i1);
    void setUniform1f(GLint location, GLfloat f1);
    void setUniform2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniform3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniform4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniform1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform2fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniform4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformMatrix3fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    void setUniformMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Back to the constructed state for a reload: deletes the GL program and shaders, forgets the
    // built-in locations (0) and the cached uniform values. The attribute and uniform tables stay.
    void reset();

    GLuint getProgram() const { return _program; }
    // The program that draws what this one draws when every vertex colour is opaque white, without
    // the colour (held); null when there is none.
    GLProgram* getUntintedTwin() const { return _untintedTwin; }
    void setUntintedTwin(GLProgram* twin);
    // The untinted twin that also takes its depth from the colour bytes (held); null when none.
    GLProgram* getDepthTwin() const { return _depthTwin; }
    void setDepthTwin(GLProgram* twin);
    GLuint getVertexShader() const { return _vertShader; }
    GLuint getFragmentShader() const { return _fragShader; }
    bool usesTime() const { return _flags.usesTime; }
    bool usesNormal() const { return _flags.usesNormal; }
    bool usesMVP() const { return _flags.usesMVP; }
    bool usesMV() const { return _flags.usesMV; }
    bool usesP() const { return _flags.usesP; }
    bool usesRandom() const { return _flags.usesRandom; }

    virtual std::string getDescription() const;

    // The defines text put between the built-in header and a shader's source.
    static std::string makeDefinesText(const std::string& compileTimeDefines);
    // The built-in uniform header every shader is compiled behind.
    static const char* builtinUniformHeader();

protected:
    bool compileShader(GLuint* shader, GLenum type, const char* source, const std::string& defines);
    void bindStandardAttributes();
    void collectAttributes();
    void collectUniforms();
    // Whether the value differs from the last one sent to the location (and remembers it).
    bool cacheUniformValue(GLint location, const void* data, size_t bytes);
    void deleteGLObjects();

    GLuint _program = 0;
    GLProgram* _untintedTwin = nullptr;
    GLProgram* _depthTwin = nullptr;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    struct Flags {
        unsigned int usesTime : 1;
        unsigned int usesNormal : 1;
        unsigned int usesMVP : 1;
        unsigned int usesMV : 1;
        unsigned int usesP : 1;
        unsigned int usesRandom : 1;
    } _flags = {0, 0, 0, 0, 0, 0};
    std::unordered_map<std::string, UniformInfo> _userUniforms;
    std::unordered_map<std::string, AttributeInfo> _vertexAttribs;
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;
};

}  // namespace ember

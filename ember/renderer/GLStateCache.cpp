/*
 * Remembers the last program, blend pair, textures, active unit, attribute arrays and vertex array
 * sent to GL, and skips calls that would change nothing. The values are file-wide and describe a
 * single context, so resetStateCache must run when a new one takes over. GL calls made elsewhere
 * are not noticed here, and a stale value would make a needed call be skipped. The delete
 * functions therefore forget a name before GL frees it.
 */
#include "ember/renderer/GLStateCache.h"

#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLExtensions.h"
#include "ember/renderer/RenderEnvironment.h"
#include "ember/renderer/RenderState.h"

namespace ember::GL {

namespace {

constexpr int kMaxVertexAttributes = 16;

// -1 stands for unknown. Zero could not serve, since it is a real value that means no program or
// no texture.
GLint currentProgram = -1;
GLint boundTextures[kMaxCachedTextureUnits] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1, -1};
GLint blendSource = -1;
GLint blendDestination = -1;
GLint activeTextureUnit = -1;
uint32_t enabledAttributes = 0;
GLuint boundVertexArray = 0;

// Switches the active unit only when it differs. The cached value is the GL enum, so unit 3 is
// kept as GL_TEXTURE0 + 3.
void activateUnit(GLuint textureUnit) {
    const GLint unit = static_cast<GLint>(GL_TEXTURE0 + textureUnit);
    if (activeTextureUnit != unit) {
        activeTextureUnit = unit;
        glActiveTexture(unit);
    }
}

}  // namespace

void resetStateCache() {
    RenderEnvironment::get()->resetMatrixStacks();
    currentProgram = -1;
    for (GLint& texture : boundTextures) texture = -1;
    blendSource = -1;
    blendDestination = -1;
    // The unit GL has active is unknown to a new context as well.
    activeTextureUnit = -1;
    enabledAttributes = 0;
    boundVertexArray = 0;
}

void useProgram(GLuint program) {
    if (static_cast<GLint>(program) == currentProgram) return;
    currentProgram = static_cast<GLint>(program);
    glUseProgram(program);
}

void deleteProgram(GLuint program) {
    // GL may hand the same number to a later program; with the old value still cached, useProgram
    // would skip that program.
    if (static_cast<GLint>(program) == currentProgram) currentProgram = -1;
    glDeleteProgram(program);
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (static_cast<GLint>(sfactor) == blendSource && static_cast<GLint>(dfactor) == blendDestination) return;
    blendSource = static_cast<GLint>(sfactor);
    blendDestination = static_cast<GLint>(dfactor);
    setBlending(sfactor, dfactor);
}

void setBlending(GLenum sfactor, GLenum dfactor) {
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultStateBlock();
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        if (defaults) defaults->setBlend(false);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
        if (defaults) {
            defaults->setBlend(true);
            defaults->setBlendFunc(sfactor, dfactor);
        }
    }
}

void blendEnabledOutsideCache() {
    // Forgetting the pair makes the next blendFunc(GL_ONE, GL_ZERO) reach GL and disable blending
    // instead of returning early.
    if (blendSource == GL_ONE && blendDestination == GL_ZERO) blendSource = blendDestination = -1;
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DOnUnit(0, textureId);
}

void bindTexture2DOnUnit(GLuint textureUnit, GLuint textureId) {
    bindTextureOnUnit(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureOnUnit(GLuint textureUnit, GLuint textureId, GLenum textureType) {
    if (textureUnit < kMaxCachedTextureUnits) {
        if (boundTextures[textureUnit] == static_cast<GLint>(textureId)) return;
        boundTextures[textureUnit] = static_cast<GLint>(textureId);
    }
    // glBindTexture acts on the active unit, so the unit has to be switched first. Units from 16
    // up skip the cache and arrive here each time.
    activateUnit(textureUnit);
    glBindTexture(textureType, textureId);
}

void deleteTexture(GLuint textureId) {
    // One texture can sit on several units, so the loop does not stop at the first match. A
    // leftover entry would hide the bind of a new texture that gets the same number.
    for (GLint& texture : boundTextures) {
        if (texture == static_cast<GLint>(textureId)) texture = -1;
    }
    glDeleteTextures(1, &textureId);
}

void bindVertexArray(GLuint vaoId) {
    if (!GLCapabilities::supportsVertexArrayObject()) return;
    if (boundVertexArray == vaoId) return;
    boundVertexArray = vaoId;
    glExtensionFunctions().bindVertexArrayOES(vaoId);
}

void setEnabledAttributes(uint32_t flags) {
    // Enabled arrays belong to the bound vertex array object, and enabledAttributes describes only
    // the default one, number 0.
    bindVertexArray(0);
    for (int i = 0; i < kMaxVertexAttributes; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        // Going from 0b0011 to 0b0110 turns array 0 off and array 2 on, and leaves array 1 alone.
        if (wanted == ((enabledAttributes & bit) != 0)) continue;
        if (wanted)
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
    enabledAttributes = flags;
}

void onProjectionChanged() {}

}  // namespace ember::GL

/*
 * Declares the shader sources as constant pointers to constant characters, the vertex texts first
 * and the fragment texts after them. The explicit extern gives each name external linkage, which a
 * const object at namespace scope would otherwise lack, so including files share one definition.
 * Because other lines precede a text when it is compiled, it cannot carry its own #version
 * directive, which GLSL accepts only ahead of everything but comments and white space.
 */
#pragma once

namespace ember {

// The built-in GLSL ES 1.00 texts. Each is compiled behind the precision line and the built-in uniform
// header of GLProgram; the program cache pairs them under the built-in program keys.

extern const char* const positionTextureColor_vert;
extern const char* const positionTextureColor_noMVP_vert;
extern const char* const positionColor_vert;
extern const char* const positionColorTextureAsPointsize_vert;
extern const char* const positionTexture_vert;
extern const char* const positionTexture_noMVP_vert;
extern const char* const positionTextureDepth_noMVP_vert;
extern const char* const position_uColor_vert;
extern const char* const positionColorLengthTexture_vert;
extern const char* const shader3DPositionTexture_vert;
extern const char* const shader3DSkinPositionTexture_vert;
extern const char* const shader3DPositionNormalTexture_vert;
extern const char* const shader3DSkinPositionNormalTexture_vert;
extern const char* const shader3DParticle_vert;
extern const char* const shader3DSkybox_vert;
extern const char* const shader3DTerrain_vert;
extern const char* const cameraClear_vert;

// A fragment text links only with a vertex text that declares, with the same type, each varying it
// uses.
extern const char* const positionColor_frag;
extern const char* const positionTexture_frag;
extern const char* const positionTextureA8Color_frag;
extern const char* const positionTextureColor_frag;
extern const char* const positionTextureColorAlphaTest_frag;
extern const char* const positionTexture_uColor_frag;
extern const char* const positionColorLengthTexture_frag;
// No vertex text here shares this stem, so a pair cannot be found by swapping the suffix.
extern const char* const grayScale_frag;
extern const char* const labelDistanceFieldNormal_frag;
extern const char* const labelDistanceFieldGlow_frag;
extern const char* const labelNormal_frag;
extern const char* const labelOutline_frag;
extern const char* const shader3DColor_frag;
extern const char* const shader3DColorTexture_frag;
extern const char* const shader3DColorNormal_frag;
extern const char* const shader3DColorNormalTexture_frag;
extern const char* const shader3DParticleTexture_frag;
extern const char* const shader3DParticleColor_frag;
extern const char* const shader3DSkybox_frag;
extern const char* const shader3DTerrain_frag;
extern const char* const cameraClear_frag;

}  // namespace ember

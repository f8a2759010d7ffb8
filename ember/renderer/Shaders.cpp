/*
 * Holds the GLSL source of the built-in programs as string constants, vertex texts first, fragment
 * texts after. A vertex and a fragment text can be linked when every varying the fragment text
 * reads is written by the vertex text under the same name and type. Most names beginning with EM_
 * are used without being declared, so their declarations must be put in front of a text before it
 * is compiled. The skinning and lighting parts are macros of string literals, joined into the
 * longer texts by literal concatenation; their order matters, because GLSL needs a name declared
 * before it is used.
 */
#include "ember/renderer/Shaders.h"

namespace ember {

// Vertex texts.

const char* const positionTextureColor_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color; \n#ifdef GL_ES\n varying "
    "lowp "
    "vec4 v_fragmentColor; varying mediump vec2 v_texCoord; \n#else\n varying vec4 v_fragmentColor; varying "
    "vec2 "
    "v_texCoord; \n#endif\n void main() { gl_Position = EM_MVPMatrix * a_position; v_fragmentColor = "
    "a_color; "
    "v_texCoord = a_texCoord; }";

// Applies the projection only, so a_position must already be in eye space. That lets quads of
// different nodes share one draw call, as no per-node matrix is left to set between them; feeding
// it model-space vertices would lose the node's transform.
const char* const positionTextureColor_noMVP_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color; \n#ifdef GL_ES\n varying "
    "lowp "
    "vec4 v_fragmentColor; varying mediump vec2 v_texCoord; \n#else\n varying vec4 v_fragmentColor; varying "
    "vec2 "
    "v_texCoord; \n#endif\n void main() { gl_Position = EM_PMatrix * a_position; v_fragmentColor = a_color; "
    "v_texCoord = a_texCoord; }";

// Writes no v_texCoord, so it links only with a fragment text that samples nothing through it,
// such as positionColor_frag.
const char* const positionColor_vert =
    "attribute vec4 a_position; attribute vec4 a_color; \n#ifdef GL_ES\n varying lowp vec4 v_fragmentColor; "
    "\n#else\n varying vec4 v_fragmentColor; \n#endif\n void main() { gl_Position = EM_MVPMatrix * "
    "a_position; "
    "v_fragmentColor = a_color; }";

// The x of a_texCoord is used as the point's size in pixels, so each vertex can have its own size;
// y is ignored. The size counts only when the draw's primitive is points, and no texture
// coordinate reaches the fragment text.
const char* const positionColorTextureAsPointsize_vert =
    "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord; \n#ifdef GL_ES\n varying "
    "lowp "
    "vec4 v_fragmentColor; \n#else\n varying vec4 v_fragmentColor; \n#endif\n void main() { gl_Position = "
    "EM_MVPMatrix * a_position; gl_PointSize = a_texCoord.x; v_fragmentColor = a_color; }";

// Takes no colour attribute and writes no v_fragmentColor. A tint has to come from a uniform in
// the fragment text, as in positionTexture_uColor_frag; a text that reads v_fragmentColor does not
// link with this one.
const char* const positionTexture_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; \n#ifdef GL_ES\n varying mediump vec2 v_texCoord; "
    "\n#else\n varying vec2 v_texCoord; \n#endif\n void main() { gl_Position = EM_MVPMatrix * a_position; "
    "v_texCoord = a_texCoord; }";

// The eye-space counterpart of positionTexture_vert: a_position must have been through the
// model-view matrix already. A colour stored in the vertices has no effect here, so leaving it out
// gives the same picture only where that colour is opaque white.
const char* const positionTexture_noMVP_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; \n#ifdef GL_ES\n varying mediump vec2 v_texCoord; "
    "\n#else\n varying vec2 v_texCoord; \n#endif\n void main() { gl_Position = EM_PMatrix * a_position; "
    "v_texCoord = a_texCoord; }";

// Here a_color carries a 16-bit depth instead of a tint: red is the high byte and green the low
// one. With normalised bytes the sum is (256 * red + green) / 65535, so red 128 and green 0 give
// 32768 / 65535, just over 0.5. Mapping d to 2d - 1 and multiplying by p.w cancels the later
// division by w, so under the default depth range the depth buffer receives d itself, whatever the
// vertex's own z. The position's x, y and w are those of the other eye-space texts, so the same
// pixels are reached.
const char* const positionTextureDepth_noMVP_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color; \n#ifdef GL_ES\n varying "
    "mediump vec2 v_texCoord; \n#else\n varying vec2 v_texCoord; \n#endif\n void main() { vec4 p = EM_PMatrix "
    "* a_position; float d = a_color.r * (65280.0 / 65535.0) + a_color.g * (255.0 / 65535.0); p.z = (2.0 * d "
    "- 1.0) * p.w; gl_Position = p; v_texCoord = a_texCoord; }";

// The colour is one uniform for the whole draw but still goes out as v_fragmentColor, so the same
// fragment text serves as for per-vertex colours. u_pointSize counts only when points are drawn.
const char* const position_uColor_vert =
    "attribute vec4 a_position; uniform vec4 u_color; uniform float u_pointSize; \n#ifdef GL_ES\n varying "
    "lowp vec4 "
    "v_fragmentColor; \n#else\n varying vec4 v_fragmentColor; \n#endif\n void main() { gl_Position = "
    "EM_MVPMatrix "
    "* a_position; gl_PointSize = u_pointSize; v_fragmentColor = u_color; }";

// Multiplies the colour by its alpha before it is interpolated: (1, 0.5, 0, 0.5) goes out as (0.5,
// 0.25, 0, 0.5). The blend function must therefore take the source colour as it is, without
// scaling it by alpha again. The attribute is spelled a_texcoord here, unlike a_texCoord in the
// other texts, and GL finds attributes by exact name.
const char* const positionColorLengthTexture_vert =
    "\n#ifdef GL_ES\n attribute mediump vec4 a_position; attribute mediump vec2 a_texcoord; attribute "
    "mediump vec4 "
    "a_color; varying mediump vec4 v_color; varying mediump vec2 v_texcoord; \n#else\n attribute vec4 "
    "a_position; "
    "attribute vec2 a_texcoord; attribute vec4 a_color; varying vec4 v_color; varying vec2 v_texcoord; "
    "\n#endif\n "
    "void main() { v_color = vec4(a_color.rgb * a_color.a, a_color.a); v_texcoord = a_texcoord; gl_Position "
    "= "
    "EM_MVPMatrix * a_position; }";

// Turns the texture's vertical axis over, so a v of 0.25 samples at 0.75; meshes drawn with it
// must hold coordinates that count from the opposite edge to the 2-D texts'. The fragment texts
// take TextureCoordOut as already flipped and must not flip it again.
const char* const shader3DPositionTexture_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; varying vec2 TextureCoordOut; void main(void) { "
    "gl_Position = EM_MVPMatrix * a_position; TextureCoordOut = a_texCoord; TextureCoordOut.y = 1.0 - "
    "TextureCoordOut.y; }";

// Up to four joints per vertex; joint k + 1 counts only while its weight is above 0.
#define EMBER_SKINNING_PALETTE                                                  \
    "const int SKINNING_JOINT_COUNT = 60;\n"                                    \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"                 \
    "void skinningPalette(out vec4 row1, out vec4 row2, out vec4 row3) {\n"     \
    "    float blendWeight = a_blendWeight[0];\n"                               \
    "    int matrixIndex = int(a_blendIndex[0]) * 3;\n"                         \
    "    row1 = u_matrixPalette[matrixIndex] * blendWeight;\n"                  \
    "    row2 = u_matrixPalette[matrixIndex + 1] * blendWeight;\n"              \
    "    row3 = u_matrixPalette[matrixIndex + 2] * blendWeight;\n"              \
    "    blendWeight = a_blendWeight[1];\n"                                     \
    "    if (blendWeight > 0.0) {\n"                                            \
    "        matrixIndex = int(a_blendIndex[1]) * 3;\n"                         \
    "        row1 += u_matrixPalette[matrixIndex] * blendWeight;\n"             \
    "        row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n"         \
    "        row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n"         \
    "        blendWeight = a_blendWeight[2];\n"                                 \
    "        if (blendWeight > 0.0) {\n"                                        \
    "            matrixIndex = int(a_blendIndex[2]) * 3;\n"                     \
    "            row1 += u_matrixPalette[matrixIndex] * blendWeight;\n"         \
    "            row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n"     \
    "            row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n"     \
    "            blendWeight = a_blendWeight[3];\n"                             \
    "            if (blendWeight > 0.0) {\n"                                    \
    "                matrixIndex = int(a_blendIndex[3]) * 3;\n"                 \
    "                row1 += u_matrixPalette[matrixIndex] * blendWeight;\n"     \
    "                row2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n" \
    "                row3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n" \
    "            }\n"                                                           \
    "        }\n"                                                               \
    "    }\n"                                                                   \
    "}\n"

// Each joint takes three consecutive vec4 entries, the rows of a 3x4 matrix, so joint 5 uses
// entries 15 to 17 and joint indices must stay below 60. The rows are blended by weight first and
// the vertex is transformed once; source.w of 1 lets the fourth column add the translation.
// Weights should add up to 1, or the vertex is scaled along with them. They must also be packed
// from the front: with (0.5, 0, 0.5, 0) the nested tests stop at the second weight and the third
// joint is never read.
const char* const shader3DSkinPositionTexture_vert =
    "attribute vec3 a_position;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 TextureCoordOut;\n" EMBER_SKINNING_PALETTE
    "void main() {\n"
    "    vec4 row1, row2, row3;\n"
    "    skinningPalette(row1, row2, row3);\n"
    "    vec4 source = vec4(a_position, 1.0);\n"
    "    vec4 position = vec4(dot(source, row1), dot(source, row2), dot(source, row3), 1.0);\n"
    "    gl_Position = EM_MVPMatrix * position;\n"
    "    TextureCoordOut = a_texCoord;\n"
    "    TextureCoordOut.y = 1.0 - TextureCoordOut.y;\n"
    "}\n";

// The light counts come from the header the program cache puts in front of the lit texts.
#define EMBER_ANY_LIGHT \
    "((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))"

// The guards are needed because GLSL does not allow an array of size 0. The positions must be
// given in eye space, since the vertex outputs subtract the eye-space vertex position from them.
#define EMBER_LIGHT_POSITION_UNIFORMS                                 \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                 \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n"                                                        \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                  \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"   \
    "#endif\n"

// Must agree in name, type and array size with the varyings in EMBER_LIGHT_FRAGMENT_DECLARATIONS,
// or the programs do not link; only the precision may differ. The separate "\n" after
// EMBER_ANY_LIGHT ends the #if line, without which the next declaration would become part of the
// condition. Each point or spot light costs one more varying, and GLES 2 guarantees just eight
// vectors: four point lights, two spot lights, the normal and the texture coordinate already fill
// them.
#define EMBER_LIGHT_VERTEX_VARYINGS                                      \
    "varying vec2 TextureCoordOut;\n"                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                    \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n"                                                           \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                     \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"   \
    "#endif\n"                                                           \
    "#if " EMBER_ANY_LIGHT                                               \
    "\n"                                                                 \
    "varying vec3 v_normal;\n"                                           \
    "#endif\n"

// From the eye-space position ePosition and the normal vector normalIn.
#define EMBER_LIGHT_VERTEX_OUTPUTS                                                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                 \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)\n"                                             \
    "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;\n" \
    "#endif\n"                                                                                        \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                  \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)\n"                                              \
    "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i].xyz - ePosition.xyz;\n"   \
    "#endif\n"                                                                                        \
    "#if " EMBER_ANY_LIGHT                                                                            \
    "\n"                                                                                              \
    "    v_normal = EM_NormalMatrix * normalIn;\n"                                                    \
    "#endif\n"

// The leading newline puts the first #if at the start of a line, as the GLSL preprocessor
// requires, whatever stands in front of the text. The position goes through eye space in two steps
// because the light vectors are measured there. ePosition and normalIn are names
// EMBER_LIGHT_VERTEX_OUTPUTS reads, so both must be set before it. The light vectors leave
// unnormalised: interpolated as they are, they keep the true distance at each fragment, which the
// attenuation needs.
const char* const shader3DPositionNormalTexture_vert =
    "\n" EMBER_LIGHT_POSITION_UNIFORMS
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n" EMBER_LIGHT_VERTEX_VARYINGS
    "void main(void) {\n"
    "    vec4 ePosition = EM_MVMatrix * a_position;\n"
    "    vec3 normalIn = a_normal;\n" EMBER_LIGHT_VERTEX_OUTPUTS
    "    TextureCoordOut = a_texCoord;\n"
    "    TextureCoordOut.y = 1.0 - TextureCoordOut.y;\n"
    "    gl_Position = EM_PMatrix * ePosition;\n"
    "}\n";

// EMBER_SKINNING_PALETTE has to follow the attributes, as its function reads a_blendWeight and
// a_blendIndex. The normal is given w = 0, so the blended rows turn it without adding their
// translation; using the position's matrix for it keeps it perpendicular under rotation and
// uniform scaling. Its length may change in the blend, which does no harm because the fragment
// text normalises it. Skinning comes before EM_MVMatrix, so the palette must yield model-space
// positions.
const char* const shader3DSkinPositionNormalTexture_vert =
    "\n" EMBER_LIGHT_POSITION_UNIFORMS
    "attribute vec3 a_position;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n" EMBER_LIGHT_VERTEX_VARYINGS EMBER_SKINNING_PALETTE
    "void main() {\n"
    "    vec4 row1, row2, row3;\n"
    "    skinningPalette(row1, row2, row3);\n"
    "    vec4 source = vec4(a_position, 1.0);\n"
    "    vec4 position = vec4(dot(source, row1), dot(source, row2), dot(source, row3), 1.0);\n"
    "    vec4 sourceNormal = vec4(a_normal, 0.0);\n"
    "    vec3 normalIn = vec3(dot(sourceNormal, row1), dot(sourceNormal, row2), dot(sourceNormal, row3));\n"
    "    vec4 ePosition = EM_MVMatrix * position;\n" EMBER_LIGHT_VERTEX_OUTPUTS
    "    TextureCoordOut = a_texCoord;\n"
    "    TextureCoordOut.y = 1.0 - TextureCoordOut.y;\n"
    "    gl_Position = EM_PMatrix * ePosition;\n"
    "}\n";

// Projects only, so particle corners must arrive in eye space, already moved and turned towards
// the viewer where that is wanted. Both ColorOut and TextureCoordOut are written, which lets it
// link with the textured and the untextured particle fragment text.
const char* const shader3DParticle_vert =
    "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord; varying vec2 "
    "TextureCoordOut; "
    "varying vec4 ColorOut; void main() { ColorOut = a_color; TextureCoordOut = a_texCoord; "
    "TextureCoordOut.y = 1.0 "
    "- TextureCoordOut.y; gl_Position = EM_PMatrix * a_position; }";

// x and y are used directly as clip coordinates, so the mesh must span -1 to 1 to fill the
// viewport, and no camera matrix moves it on screen. z and w are both 1, which puts it at the far
// plane: over a depth buffer cleared to 1 it passes a less-or-equal test but not a strict less.
// The camera enters only through u_cameraRot, which turns the corner into the direction to look
// up; as w is 1 there, a translation in that matrix would shift the direction.
const char* const shader3DSkybox_vert =
    "uniform mat4 u_cameraRot; attribute vec3 a_position; varying vec3 v_reflect; void main(void) { vec4 "
    "reflect = "
    "u_cameraRot * vec4(a_position, 1.0); v_reflect = reflect.xyz; gl_Position = vec4(a_position.xy, 1.0 , "
    "1.0); }";

// The normal is passed on in model space, with no normal matrix applied, so the light direction
// given to shader3DTerrain_frag has to be in that same space.
const char* const shader3DTerrain_vert =
    "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec3 a_normal; \n#ifdef GL_ES\n varying "
    "mediump vec2 v_texCoord; varying mediump vec3 v_normal; \n#else\n varying vec2 v_texCoord; varying vec3 "
    "v_normal; \n#endif\n void main() { gl_Position = EM_MVPMatrix * a_position; v_texCoord = a_texCoord; "
    "v_normal "
    "= a_normal; }";

// No matrix is applied: x and y are clip coordinates. Since w is set to 1, the depth uniform is
// the normalised device z, from -1 (near) to 1 (far); under the default depth range 1 stores a
// depth of 1 and 0 stores 0.5. Setting z after the copy makes the whole quad lie at one depth,
// whatever z its vertices hold.
const char* const cameraClear_vert =
    "uniform float depth; attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec3 a_color; "
    "\n#ifdef "
    "GL_ES\n varying mediump vec2 v_texCoord; varying mediump vec3 v_color; \n#else\n varying vec2 "
    "v_texCoord; "
    "varying vec3 v_color; \n#endif\n void main() { gl_Position = a_position; gl_Position.z = depth; "
    "gl_Position.w "
    "= 1.0; v_texCoord = a_texCoord; v_color = a_color; }";

// Fragment texts.

const char* const positionColor_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; void main() { "
    "gl_FragColor = "
    "v_fragmentColor; }";

// Equals positionTextureColor_frag with an opaque white vertex colour, with one multiplication
// less. It may also follow a vertex text that writes v_fragmentColor, since a varying the fragment
// text leaves unread does not stop the link.
const char* const positionTexture_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec2 v_texCoord; void main() { gl_FragColor = "
    "texture2D(EM_Texture0, v_texCoord); }";

// Takes only the alpha from the texture, because an alpha-only texture samples as black in its
// colour channels and multiplying by them would lose the tint. A colour of (1, 0, 0, 0.5) over a
// texel alpha of 0.5 gives (1, 0, 0, 0.25): the rgb is not scaled by coverage, so the blend
// function has to weigh it by source alpha.
const char* const positionTextureA8Color_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; void "
    "main() { gl_FragColor = vec4( v_fragmentColor.rgb, v_fragmentColor.a * texture2D(EM_Texture0, "
    "v_texCoord).a "
    "); }";

// A plain product per channel, so the vertex alpha scales only the alpha of the result. With
// textures of premultiplied alpha the vertex rgb must be scaled by the opacity as well, or a
// fading sprite keeps its full brightness.
const char* const positionTextureColor_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; void "
    "main() { gl_FragColor = v_fragmentColor * texture2D(EM_Texture0, v_texCoord); }";

const char* const positionTextureColorAlphaTest_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; "
    "uniform float EM_alpha_value; void main() { vec4 texColor = texture2D(EM_Texture0, v_texCoord); \n \n "
    "if ( "
    "texColor.a <= EM_alpha_value ) discard; gl_FragColor = texColor * v_fragmentColor; }";

// The tint is one uniform for the whole draw, so sprites of different tints cannot share a draw
// call here as they can with a tint per vertex.
const char* const positionTexture_uColor_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n uniform vec4 u_color; varying vec2 v_texCoord; void "
    "main() "
    "{ gl_FragColor = texture2D(EM_Texture0, v_texCoord) * u_color; }";

// Cuts a disc out of a quad whose coordinates run from -1 to 1: step gives 1 up to a length of 1
// and 0 beyond it. At (0.5, 0.5) the length is about 0.71 and the colour stays; at (0.8, 0.8) it
// is about 1.13 and the colour becomes all zero. With the premultiplied colour from
// positionColorLengthTexture_vert and a matching blend, zero leaves the target as it was, so no
// discard is needed. Vertices all given (0, 0) draw solid.
const char* const positionColorLengthTexture_frag =
    "\n#ifdef GL_ES\n varying mediump vec4 v_color; varying mediump vec2 v_texcoord; \n#else\n varying vec4 "
    "v_color; varying vec2 v_texcoord; \n#endif\n void main() { gl_FragColor = v_color*step(0.0, 1.0 - "
    "length(v_texcoord)); }";

// The three weights add up to 1, so white stays white and greys keep their level, while pure red
// becomes 0.2126. The texel's alpha passes through unchanged, and neither the vertex colour nor
// its opacity enters the result.
const char* const grayScale_frag =
    "\n#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main(void) {\n"
    "    vec4 c = texture2D(EM_Texture0, v_texCoord);\n"
    "    gl_FragColor.xyz = vec3(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);\n"
    "    gl_FragColor.w = c.w;\n"
    "}\n";

// The texture's alpha is a distance field with the glyph's edge at 0.5. The smoothstep turns the
// band from 0.46 to 0.54 into a soft edge: 0.46 gives 0, 0.5 gives 0.5 and 0.54 gives 1. The width
// is in field units, not pixels, so the edge looks softer as the text is enlarged. The coverage
// goes into alpha only, leaving the rgb unscaled.
const char* const labelDistanceFieldNormal_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; "
    "uniform vec4 u_textColor; void main() { vec4 color = texture2D(EM_Texture0, v_texCoord); float dist = "
    "color.a; float width = 0.04; float alpha = smoothstep(0.5-width, 0.5+width, dist) * u_textColor.a; "
    "gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb,alpha); }";

// Uses the same edge band as labelDistanceFieldNormal_frag to mix from the effect colour outside
// to the text colour inside. The glow reaches further out: sqrt(dist) passes 0.5 at a distance
// value of 0.25, so the halo starts there and grows inwards. At 0.36, alpha is 0 and mu is
// smoothstep(0.5, 1.0, 0.6), about 0.104, giving a faint effect colour. Taking the larger of the
// two keeps the letter itself solid, as alpha is 1 from 0.54 on, where mu is still lower.
const char* const labelDistanceFieldGlow_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; "
    "uniform vec4 u_effectColor; uniform vec4 u_textColor; void main() { float dist = texture2D(EM_Texture0, "
    "v_texCoord).a; float width = 0.04; float alpha = smoothstep(0.5-width, 0.5+width, dist); float mu = "
    "smoothstep(0.5, 1.0, sqrt(dist)); vec4 color = u_effectColor*(1.0-alpha) + u_textColor*alpha; "
    "gl_FragColor = "
    "v_fragmentColor * vec4(color.rgb, max(alpha,mu)*color.a); }";

// The glyph texture supplies coverage through its alpha only; the letter colour is u_textColor,
// and the vertex colour multiplies the result. With a text alpha of 1, a texel of 0.5 and a vertex
// alpha of 0.5, the output alpha is 0.25.
const char* const labelNormal_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; "
    "uniform vec4 u_textColor; void main() { gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, "
    "u_textColor.a "
    "* texture2D(EM_Texture0, v_texCoord).a ); }";

// Expects two coverages in one texel: the letter in alpha and the outline in red. Letter 0 with
// outline 1 gives the pure effect colour, letter 1 gives the pure text colour, and a letter value
// of 0.5 mixes them evenly. Using the larger coverage for opacity keeps the seam between letter
// and outline solid, where their product or the letter alone would let the background through.
// Where both are 0 the fragment is discarded.
const char* const labelOutline_frag =
    "\n#ifdef GL_ES\n precision lowp float; \n#endif\n varying vec4 v_fragmentColor; varying vec2 "
    "v_texCoord; "
    "uniform vec4 u_effectColor; uniform vec4 u_textColor; void main() { vec4 sample = "
    "texture2D(EM_Texture0, "
    "v_texCoord); float fontAlpha = sample.a; float outlineAlpha = sample.r; if ((fontAlpha + outlineAlpha) "
    "> "
    "0.0){ vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha); gl_FragColor = "
    "v_fragmentColor * vec4( color.rgb,max(fontAlpha,outlineAlpha)*color.a); } else { discard; } }";

// No interpolated value enters the result, so it links with vertex texts that never write
// DestinationColor: a varying needs a writer only if it is read. There is no precision statement,
// so on GLSL ES the default float precision that u_color needs must come from what is put in front
// of the text.
const char* const shader3DColor_frag =
    "\n#ifdef GL_ES\n varying lowp vec4 DestinationColor; \n#else\n varying vec4 DestinationColor; "
    "\n#endif\n "
    "uniform vec4 u_color; void main(void) { gl_FragColor = u_color; }";

// Samples with the coordinate as the 3-D vertex texts left it, already turned over vertically. As
// in shader3DColor_frag, the precision of u_color on GLSL ES depends on a default set in front of
// the text.
const char* const shader3DColorTexture_frag =
    "\n#ifdef GL_ES\n varying mediump vec2 TextureCoordOut; \n#else\n varying vec2 TextureCoordOut; "
    "\n#endif\n "
    "uniform vec4 u_color; void main(void) { gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * "
    "u_color; }";

// Both branches of GL_ES must list the same varyings as EMBER_LIGHT_VERTEX_VARYINGS; a change to
// one of the three lists has to be made in all. The ranges are given as inverses, so the shading
// multiplies instead of dividing per fragment. computeLighting expects unit vectors, with
// lightDirection pointing from the surface to the light: at 60 degrees the cosine is 0.5 and half
// the light arrives, and a surface turned away is held at 0 instead of subtracting light.
#define EMBER_LIGHT_FRAGMENT_DECLARATIONS                                                                  \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                                \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                     \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"                                 \
    "#endif\n"                                                                                             \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                      \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                                         \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"                                 \
    "#endif\n"                                                                                             \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                       \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                                           \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                                       \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                  \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                                  \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                                   \
    "#endif\n"                                                                                             \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                                            \
    "#ifdef GL_ES\n"                                                                                       \
    "varying mediump vec2 TextureCoordOut;\n"                                                              \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                      \
    "varying mediump vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                           \
    "#endif\n"                                                                                             \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                       \
    "varying mediump vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                             \
    "#endif\n"                                                                                             \
    "#if " EMBER_ANY_LIGHT                                                                                 \
    "\n"                                                                                                   \
    "varying mediump vec3 v_normal;\n"                                                                     \
    "#endif\n"                                                                                             \
    "#else\n"                                                                                              \
    "varying vec2 TextureCoordOut;\n"                                                                      \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                      \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                                   \
    "#endif\n"                                                                                             \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                       \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                                     \
    "#endif\n"                                                                                             \
    "#if " EMBER_ANY_LIGHT                                                                                 \
    "\n"                                                                                                   \
    "varying vec3 v_normal;\n"                                                                             \
    "#endif\n"                                                                                             \
    "#endif\n"                                                                                             \
    "uniform vec4 u_color;\n"                                                                              \
    "vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation) {\n" \
    "    float diffuse = max(dot(normalVector, lightDirection), 0.0);\n"                                   \
    "    return lightColor * diffuse * attenuation;\n"                                                     \
    "}\n"

// Ambient plus every light's diffuse term, into combinedColor.
#define EMBER_LIGHT_FRAGMENT_COLOR                                                                        \
    "    vec4 combinedColor = vec4(u_AmbientLightSourceColor, 1.0);\n"                                    \
    "#if " EMBER_ANY_LIGHT                                                                                \
    "\n"                                                                                                  \
    "    vec3 normal = normalize(v_normal);\n"                                                            \
    "#endif\n"                                                                                            \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                                               \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                                         \
    "        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);\n"                      \
    "        combinedColor.xyz += computeLighting(normal, -lightDirection, u_DirLightSourceColor[i], "    \
    "1.0);\n"                                                                                             \
    "    }\n"                                                                                             \
    "#endif\n"                                                                                            \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                     \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                               \
    "        vec3 dir = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];\n"          \
    "        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);\n"                                 \
    "        combinedColor.xyz += computeLighting(normal, normalize(v_vertexToPointLightDirection[i]),\n" \
    "                                             u_PointLightSourceColor[i], attenuation);\n"            \
    "    }\n"                                                                                             \
    "#endif\n"                                                                                            \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                      \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                                \
    "        vec3 dir = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];\n"            \
    "        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);\n"                                 \
    "        vec3 vertexToSpotLightDirection = normalize(v_vertexToSpotLightDirection[i]);\n"             \
    "        vec3 spotLightDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);\n"                 \
    "        float spotCornerAngleCos = dot(spotLightDirection, -vertexToSpotLightDirection);\n"          \
    "        attenuation = clamp(attenuation * smoothstep(u_SpotLightSourceOuterAngleCos[i],\n"           \
    "                                                     u_SpotLightSourceInnerAngleCos[i],\n"           \
    "                                                     spotCornerAngleCos), 0.0, 1.0);\n"              \
    "        combinedColor.xyz += computeLighting(normal, vertexToSpotLightDirection,\n"                  \
    "                                             u_SpotLightSourceColor[i], attenuation);\n"             \
    "    }\n"                                                                                             \
    "#endif\n"

const char* const shader3DColorNormal_frag =
    "\n" EMBER_LIGHT_FRAGMENT_DECLARATIONS "void main(void) {\n" EMBER_LIGHT_FRAGMENT_COLOR
    "#if " EMBER_ANY_LIGHT
    "\n"
    "    gl_FragColor = u_color * combinedColor;\n"
    "#else\n"
    "    gl_FragColor = u_color;\n"
    "#endif\n"
    "}\n";

// The lighting scales rgb only, since combinedColor keeps an alpha of 1, so opacity comes from the
// texture and u_color. With every light count at 0 the mesh is drawn at full brightness, just as
// shader3DColorTexture_frag draws it; a scene with nothing but ambient light is therefore not
// darkened by it.
const char* const shader3DColorNormalTexture_frag =
    "\n" EMBER_LIGHT_FRAGMENT_DECLARATIONS "void main(void) {\n" EMBER_LIGHT_FRAGMENT_COLOR
    "#if " EMBER_ANY_LIGHT
    "\n"
    "    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * u_color * combinedColor;\n"
    "#else\n"
    "    gl_FragColor = texture2D(EM_Texture0, TextureCoordOut) * u_color;\n"
    "#endif\n"
    "}\n";

// ColorOut varies per particle vertex while u_color holds for the whole draw, so one batch can mix
// particle colours and still be tinted or faded together.
const char* const shader3DParticleTexture_frag =
    "\n#ifdef GL_ES\n varying mediump vec2 TextureCoordOut; varying mediump vec4 ColorOut; \n#else\n varying "
    "vec4 "
    "ColorOut; varying vec2 TextureCoordOut; \n#endif\n uniform vec4 u_color; void main(void) { gl_FragColor "
    "= "
    "texture2D(EM_Texture0, TextureCoordOut) * ColorOut * u_color; }";

// For particles without a texture: it links with shader3DParticle_vert although the
// TextureCoordOut written there goes unread, and no texture has to be bound.
const char* const shader3DParticleColor_frag =
    "\n#ifdef GL_ES\n varying mediump vec4 ColorOut; \n#else\n varying vec4 ColorOut; \n#endif\n uniform "
    "vec4 "
    "u_color; void main(void) { gl_FragColor = ColorOut * u_color; }";

// A cube map lookup depends on the direction only, not on its length, so v_reflect is used as
// interpolated, without normalising it.
const char* const shader3DSkybox_frag =
    "\n#ifdef GL_ES\n varying mediump vec3 v_reflect; \n#else\n varying vec3 v_reflect; \n#endif\n uniform "
    "samplerCube u_Env; uniform vec4 u_color; void main(void) { gl_FragColor = textureCube(u_Env, v_reflect) "
    "* "
    "u_color; }";

// Without an alpha map the base texture is stretched once over the terrain's coordinates; with
// one, four detail textures are tiled by u_detailSize and mixed. The weights are red, green, blue
// and 1 - alpha, so a map texel of (1, 0, 0, 1) shows only the first texture and (0, 0, 0, 0) only
// the fourth; they add up to 1, keeping the brightness, when r + g + b equals a. Tiling beyond 1
// relies on the textures' wrap mode being repeat. u_lightDir points the way the light travels,
// hence the minus sign, and must have unit length.
const char* const shader3DTerrain_frag =
    "\n#ifdef GL_ES\n"
    "precision mediump float;\n"
    "uniform lowp int u_has_alpha;\n"
    "uniform lowp int u_has_light_map;\n"
    "#else\n"
    "uniform int u_has_alpha;\n"
    "uniform int u_has_light_map;\n"
    "#endif\n"
    "uniform vec3 u_color;\n"
    "varying vec2 v_texCoord;\n"
    "varying vec3 v_normal;\n"
    "uniform sampler2D u_alphaMap;\n"
    "uniform sampler2D u_texture0;\n"
    "uniform sampler2D u_texture1;\n"
    "uniform sampler2D u_texture2;\n"
    "uniform sampler2D u_texture3;\n"
    "uniform sampler2D u_lightMap;\n"
    "uniform float u_detailSize[4];\n"
    "uniform vec3 u_lightDir;\n"
    "void main() {\n"
    "    vec4 lightColor;\n"
    "    if (u_has_light_map <= 0)\n"
    "        lightColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "    else\n"
    "        lightColor = texture2D(u_lightMap, v_texCoord);\n"
    "    float lightFactor = dot(-u_lightDir, v_normal);\n"
    "    if (u_has_alpha <= 0) {\n"
    "        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;\n"
    "    } else {\n"
    "        vec4 blendFactor = texture2D(u_alphaMap, v_texCoord);\n"
    "        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blendFactor.r +\n"
    "                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blendFactor.g +\n"
    "                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blendFactor.b +\n"
    "                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blendFactor.a);\n"
    "        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);\n"
    "    }\n"
    "}\n";

// The alpha is fixed at 1, as cameraClear_vert carries only an rgb colour. Whether colour and
// depth actually reach the buffers depends on the write masks and the depth test set for the draw.
const char* const cameraClear_frag =
    "\n#ifdef GL_ES\n varying mediump vec2 v_texCoord; varying mediump vec3 v_color; \n#else\n varying vec2 "
    "v_texCoord; varying vec3 v_color; \n#endif\n void main() { gl_FragColor = vec4(v_color, 1.0); }";

}  // namespace ember

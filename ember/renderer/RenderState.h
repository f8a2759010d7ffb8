#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "ember/core/Ref.h"

namespace ember {

// A link in a chain of render states (a 3-D pass and its parents): a texture and a block of blend,
// cull and depth state. Binding a state applies the blocks of the chain from the root down.
class RenderState : public Ref {
public:
    // Blend, cull and depth state held as values with dirty bits. A set bit says that the state
    // differs from the GL defaults (blending on with ONE / ZERO, no culling, depth test on with LESS,
    // no depth writes). One shared default block mirrors what the context currently has.
    class StateBlock : public Ref {
    public:
        enum DirtyBit : uint32_t {
            RS_BLEND = 0x1,
            RS_BLEND_FUNC = 0x2,
            RS_CULL_FACE = 0x4,
            RS_DEPTH_TEST = 0x8,
            RS_DEPTH_WRITE = 0x10,
            RS_DEPTH_FUNC = 0x20,
            RS_CULL_FACE_SIDE = 0x40,
            RS_FRONT_FACE = 0x800,
            RS_ALL_ONES = 0xFFFFFFFF,
        };

        // A new block with the defaults, autoreleased.
        static StateBlock* create();

        // Creates and retains the shared default block; a second call does nothing.
        static void createDefault();
        static void destroyDefault();
        static StateBlock* getDefaultStateBlock();

        // Puts back in GL (and in the default block) every state the default block holds away from
        // the defaults, except the states in overrideBits.
        static void restore(uint32_t overrideBits);

        // restore(own bits), then applyChanges.
        void bind();
        // Issues the GL calls for the states of this block that differ from the default block and
        // records them there.
        void applyChanges();

        void setBlend(bool enabled);
        void setBlendSrc(GLenum src);
        void setBlendDst(GLenum dst);
        void setBlendFunc(GLenum src, GLenum dst);
        void setCullFace(bool enabled);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum function);

        bool isCullFaceEnabled() const { return _cullFaceEnabled; }
        bool isDepthTestEnabled() const { return _depthTestEnabled; }
        bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        bool isBlendEnabled() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }
        uint32_t getBits() const { return _bits; }

    protected:
        StateBlock() = default;

    private:
        void updateBlendFuncBit();

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        GLenum _depthFunction = GL_LESS;
        bool _blendEnabled = true;
        GLenum _blendSrc = GL_ONE;
        GLenum _blendDst = GL_ZERO;
        GLenum _cullFaceSide = GL_BACK;
        GLenum _frontFace = GL_CCW;
        // Stencil state, kept with its defaults; no operation applies it.
        [[maybe_unused]] bool _stencilTestEnabled = false;
        [[maybe_unused]] GLuint _stencilWrite = 0xFFFFFFFF;
        [[maybe_unused]] GLenum _stencilFunction = GL_ALWAYS;
        [[maybe_unused]] GLint _stencilFunctionRef = 0;
        [[maybe_unused]] GLuint _stencilFunctionMask = 0xFFFFFFFF;
        [[maybe_unused]] GLenum _stencilOpSfail = GL_KEEP;
        [[maybe_unused]] GLenum _stencilOpDpfail = GL_KEEP;
        [[maybe_unused]] GLenum _stencilOpDppass = GL_KEEP;
        uint32_t _bits = 0;
    };

    ~RenderState() override;

    // The texture bound when the state binds, 0 for none.
    void setTexture(GLuint textureName) { _texture = textureName; }
    GLuint getTexture() const { return _texture; }
    // Not retained: a parent owns its children (a material its techniques, a technique its passes).
    void setParent(RenderState* parent);
    RenderState* getParent() const { return _parent; }
    // The block is retained; null removes it.
    void setStateBlock(StateBlock* block);
    StateBlock* getStateBlock() const { return _state; }

    // Binds the texture, puts back every default state no block of the chain overrides, then applies
    // the blocks from the root of the chain down to this one.
    void bind();

protected:
    RenderState() = default;

private:
    // Root first.
    void applyChain();

    GLuint _texture = 0;
    RenderState* _parent = nullptr;
    StateBlock* _state = nullptr;
};

}  // namespace ember

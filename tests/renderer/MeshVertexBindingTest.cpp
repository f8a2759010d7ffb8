/*
 * Checks how a mesh and a program state become a shared vertex binding, and what GL holds while
 * that binding is in use. The fixture fetches two program states once the base set-up has run, and
 * the tests pair them with a quad mesh. Bindings are cached and reference counted, so the tests
 * drain the autorelease pool at chosen points and watch the cached count fall. Binding is tried
 * without and then with vertex array objects, and the last test passes in descriptions that must
 * be refused with a log message.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>

#include "ember/core/AutoreleasePoolManager.h"
#include "ember/core/AutoreleasePool.h"
#include "ember/renderer/GLCapabilities.h"
#include "ember/renderer/GLProgram.h"
#include "ember/renderer/GLProgramState.h"
#include "ember/renderer/MeshVertexBinding.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using ember::GLCapabilities;
using ember::GLProgram;
using ember::GLProgramState;
using ember::MeshVertexBinding;
using ember::test::GLCallCounter;
using ember::test::glInteger;
using ember::test::GLInterposer;
using ember::test::makeQuad;

namespace {

class MeshVertexBindingTest : public ember::test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        positionColor = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_COLOR);
        positionTexture = GLProgramState::getForProgramKey(GLProgram::SHADER_NAME_POSITION_TEXTURE);
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without a null check.
        ASSERT_NE(positionColor, nullptr);
        ASSERT_NE(positionTexture, nullptr);
    }

    // Reads the state of the vertex array object bound at the time, or the default state if none
    // is bound. The -1 stays if GL rejects the query, and it matches no value expected here.
    static GLint attribute(GLuint index, GLenum name) {
        GLint value = -1;
        glGetVertexAttribiv(index, name, &value);
        return value;
    }
    // For an attribute fed from a buffer, GL returns the byte offset into that buffer in the form
    // of a pointer, so the cast gives a plain number to compare.
    static uintptr_t attributeOffset(GLuint index) {
        GLvoid* pointer = nullptr;
        glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        return reinterpret_cast<uintptr_t>(pointer);
    }

    // Borrowed: the fixture neither retains nor releases them. Tests go on using them after
    // draining the pool, so something other than the pool must keep them alive.
    GLProgramState* positionColor = nullptr;
    GLProgramState* positionTexture = nullptr;
};

}  // namespace

TEST(MeshVertexBindingNames, EachAttributeKindNamesItsProgramAttribute) {
    const char* const expected[] = {"a_position",  "a_color",  "a_texCoord",    "a_texCoord1",  "a_texCoord2",
                                    "a_texCoord3", "a_normal", "a_blendWeight", "a_blendIndex"};
    // Comes before the loop, which runs to ATTRIBUTE_KIND_MAX and would read past the end of
    // expected if a kind were added without a name here.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), static_cast<size_t>(MeshVertexBinding::ATTRIBUTE_KIND_MAX));
    for (int kind = 0; kind < MeshVertexBinding::ATTRIBUTE_KIND_MAX; ++kind)
        EXPECT_STREQ(MeshVertexBinding::ATTRIBUTE_NAMES[kind], expected[kind]) << "kind " << kind;
}

TEST_F(MeshVertexBindingTest, OneBindingServesEachMeshAndProgramStateUntilItIsReleased) {
    const size_t before = MeshVertexBinding::getCachedBindingCount();
    const MeshVertexBinding::Mesh mesh = makeQuadMesh(makeQuad(0, 0, 8, 8, ember::Color4B(255, 0, 0, 255)));
    MeshVertexBinding::Mesh other = mesh;
    // Same buffers, one attribute fewer: the cache has to tell the two layouts apart.
    other.attributes.pop_back();

    MeshVertexBinding* binding = MeshVertexBinding::create(mesh, positionColor);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(MeshVertexBinding::create(mesh, positionColor), binding);
    EXPECT_NE(MeshVertexBinding::create(mesh, positionTexture), binding);
    EXPECT_NE(MeshVertexBinding::create(other, positionColor), binding);
    EXPECT_EQ(MeshVertexBinding::getCachedBindingCount(), before + 3);

    // This reference alone carries the binding through the drain; the cache holds none, or the
    // other two bindings would not disappear.
    binding->retain();
    ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(MeshVertexBinding::getCachedBindingCount(), before + 1) << "the two others are gone";
    EXPECT_EQ(MeshVertexBinding::create(mesh, positionColor), binding);
    // The count drops at once, without another drain, so the cache hit just above left no
    // reference behind.
    binding->release();
    EXPECT_EQ(MeshVertexBinding::getCachedBindingCount(), before);
}

TEST_F(MeshVertexBindingTest, TheProgramsAttributesReadTheInterleavedMesh) {
    const MeshVertexBinding::Mesh mesh = makeQuadMesh(makeQuad(0, 0, 8, 8, ember::Color4B(255, 0, 0, 255)));
    for (const bool vertexArrays : {false, true}) {
        SCOPED_TRACE(vertexArrays ? "with vertex arrays" : "without vertex arrays");
        if (!vertexArrays) {
            GLInterposer::hideExtension("GL_OES_vertex_array_object");
        } else {
            GLInterposer::showAllExtensions();
        }
        ember::test::probeGL();
        // GTEST_SKIP leaves the whole test; the round without vertex arrays comes first and has
        // been checked by then.
        if (vertexArrays && !GLCapabilities::supportsVertexArrayObject()) GTEST_SKIP() << "no vertex arrays here";

        // The program reads position and colour; the texture coordinates are stepped over.
        MeshVertexBinding* binding = MeshVertexBinding::create(mesh, positionColor);
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->getVertexAttribsFlags(), 0x3u);
        EXPECT_EQ(binding->getVAO() != 0, vertexArrays);

        // Counting starts after create, so the calls that set up the vertex array object are left
        // out and bind alone accounts for the single call expected.
        GLCallCounter calls;
        binding->bind();
        if (vertexArrays) {
            EXPECT_EQ(calls.total(), 1u) << calls.describe();
            EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(binding->getVAO()));
        } else {
            EXPECT_EQ(calls["glVertexAttribPointer"], 2u);
            // The array buffer binding is not part of a vertex array object, so it is checked in
            // this branch only. The element buffer binding is part of it, so the check after the
            // branch holds in both rounds.
            EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.vertexBuffer));
        }
        EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.indexBuffer));
        for (GLuint index : {0u, 1u}) {
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << index;
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(mesh.vertexBuffer));
            // Position takes 12 bytes, colour 4 and the texture coordinates 8: 12 + 4 + 8 = 24.
            // The unread coordinates still count towards the stride.
            EXPECT_EQ(attribute(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 24);
        }
        EXPECT_EQ(attribute(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
        EXPECT_EQ(attributeOffset(0), 0u);
        EXPECT_EQ(attributeOffset(1), 12u);
        EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_TRUE);

        binding->unbind();
        if (vertexArrays) {
            EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);
        } else {
            EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
            EXPECT_EQ(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        }
        // The next round makes a binding of its own.
        ember::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(MeshVertexBindingTest, AMeshThatCannotBeBoundGivesNoBinding) {
    MeshVertexBinding::Mesh mesh = makeQuadMesh(makeQuad(0, 0, 8, 8, ember::Color4B(255, 0, 0, 255)));
    struct Case {
        const char* name;
        MeshVertexBinding::Attribute attribute;
        bool withState;
    };
    // Kind 9 is the first value past the nine named kinds, GL_RGBA is a pixel format and not a
    // component type, and GL takes one to four components. The last row has a good attribute and
    // lacks only the program state.
    const Case cases[] = {
        {"unknown kind", {static_cast<MeshVertexBinding::AttributeKind>(9), 3, GL_FLOAT, GL_FALSE}, true},
        {"unknown type", {MeshVertexBinding::NORMAL, 3, GL_RGBA, GL_FALSE}, true},
        {"five components", {MeshVertexBinding::NORMAL, 5, GL_FLOAT, GL_FALSE}, true},
        {"no program state", {MeshVertexBinding::NORMAL, 3, GL_FLOAT, GL_FALSE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshVertexBinding::Mesh bad = mesh;
        bad.attributes.push_back(c.attribute);
        ember::test::LogCapture log;
        EXPECT_EQ(MeshVertexBinding::create(bad, c.withState ? positionColor : nullptr), nullptr);
        EXPECT_NE(log.first().find("MeshVertexBinding::init"), std::string::npos) << log.first();
    }
}

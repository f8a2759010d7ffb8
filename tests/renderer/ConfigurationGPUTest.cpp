/*
 * Runs the GPU probe of Configuration on a live GL context and checks what it recorded against
 * direct GL queries. Two tests first make GLInterposer deny a query or an extension, so the order
 * is always interposer, then probe, then checks. Configuration is a singleton, so each test's
 * instance is destroyed in TearDown().
 */
#include <gtest/gtest.h>

#include <string>

#include "ember/core/Configuration.h"
#include "ember/core/Value.h"
#include "tests/support/GLTest.h"

using ember::Configuration;
using ember::Value;
using ember::test::GLInterposer;

namespace {

class ConfigurationGPUTest : public ember::test::GLTest {
protected:
    void TearDown() override {
        Configuration::destroyInstance();
        GLTest::TearDown();
    }
    const Value& value(const char* key) { return Configuration::getInstance()->getValue(key, none); }
    // The fallback for a missing key. As a member it outlives the call to value(), which returns a
    // reference.
    Value none;
};

}  // namespace

TEST_F(ConfigurationGPUTest, TheProbeRecordsTheContextsStringsLimitsAndExtensions) {
    Configuration::destroyInstance();
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();

    EXPECT_EQ(value("gl.vendor").asString(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(value("gl.renderer").asString(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(value("gl.version").asString().rfind("OpenGL ES", 0), 0u);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(value("gl.max_texture_size").asInt(), maxTextureSize);
    EXPECT_GE(value("gl.max_texture_units").asInt(), 8);
    EXPECT_GE(value("gl.max_samples_allowed").asInt(), 0);

    // Mesa lists the OES vertex-array object, ETC1 and S3TC extensions.
    EXPECT_TRUE(configuration->supportsVertexArrayObject());
    EXPECT_TRUE(value("gl.supports_vertex_array_object").asBool());
    EXPECT_TRUE(value("gl.supports_ETC1").asBool());
    // The recorded value says what the context lists, while the accessor answers false all the
    // same. S3TC below shows the same split.
    EXPECT_FALSE(configuration->supportsETC());
    EXPECT_TRUE(value("gl.supports_S3TC").asBool());
    EXPECT_FALSE(configuration->supportsS3TC());
    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConfigurationGPUTest, AMultisampleLimitTheContextDoesNotKnowIsZeroAndLeavesNoError) {
    GLInterposer::setUnknownQuery(0x8D57);
    Configuration::destroyInstance();
    Configuration::getInstance()->gatherGPUInfo();
    // Reset straight after the probe, so that only the probe meets the unknown query.
    GLInterposer::setUnknownQuery(0);
    EXPECT_EQ(value("gl.max_samples_allowed").asInt(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The other limits must still be read after the failed query.
    EXPECT_GT(value("gl.max_texture_size").asInt(), 0);
}

TEST_F(ConfigurationGPUTest, AHiddenVertexArrayExtensionTurnsTheRoadOff) {
    GLInterposer::hideExtension("GL_OES_vertex_array_object");
    ember::test::probeGL();
    EXPECT_FALSE(Configuration::getInstance()->supportsVertexArrayObject());
    EXPECT_FALSE(value("gl.supports_vertex_array_object").asBool());
}

/*
 * Tests a singleton table of named values that starts with four build facts and gains GPU facts
 * only from a probe. No GL context is current in these tests, so they cover the state before
 * probing and a probe that finds nothing. Lookups return references, and several checks compare
 * addresses to tell a stored value from the caller's default. The fixture destroys the singleton
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "ember/core/Configuration.h"
#include "tests/support/LogCapture.h"

using ember::Configuration;
using ember::Value;

namespace {

class ConfigurationTest : public testing::Test {
protected:
    // Destroying it both before and after protects each test from an instance left by other code,
    // and other code from the one made here.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

}  // namespace

TEST_F(ConfigurationTest, IsASingletonUntilDestroyed) {
    Configuration* first = Configuration::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Configuration::getInstance(), first);
    // The one reference belongs to the singleton itself: getInstance() adds none, so callers have
    // nothing to release.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    Configuration::destroyInstance();
    Configuration::destroyInstance();  // a second call has nothing to release
    Configuration* second = Configuration::getInstance();
    ASSERT_NE(second, nullptr);
    // The new instance is checked by its content, because its address could happen to equal that
    // of the released one.
    EXPECT_EQ(second->getValue("ember.version", Value()).asString(), "ember-3.9");
}

TEST_F(ConfigurationTest, HoldsTheBuildFactsFromTheStart) {
    const Configuration* config = Configuration::getInstance();
    const Value none;
    struct Case {
        const char* key;
        Value::Type type;
        std::string text;
    };
    const Case cases[] = {
        {"ember.version", Value::Type::STRING, "ember-3.9"},
        {"ember.compiled_with_profiler", Value::Type::BOOLEAN, "false"},
        {"ember.compiled_with_gl_state_cache", Value::Type::BOOLEAN, "true"},
        {"ember.build_type", Value::Type::STRING, "RELEASE"},
    };
    for (const Case& c : cases) {
        const Value& value = config->getValue(c.key, none);
        // A different address proves that the key was found. Comparing values could not tell a
        // stored entry from an equal default.
        EXPECT_NE(&value, &none) << c.key;
        EXPECT_EQ(value.getType(), c.type) << c.key;
        EXPECT_EQ(value.asString(), c.text) << c.key;
    }
}

TEST_F(ConfigurationTest, ReportsNothingOfTheGPUBeforeTheProbe) {
    const Configuration* config = Configuration::getInstance();
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsVertexArrayObject());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
    // The light limits start at 1, unlike the texture size and the feature flags, which start at 0
    // and false.
    EXPECT_EQ(config->getMaxDirectionalLights(), 1);
    EXPECT_EQ(config->getMaxPointLights(), 1);
    EXPECT_EQ(config->getMaxSpotLights(), 1);
    const Value missing(std::string("absent"));
    EXPECT_EQ(&config->getValue("gl.vendor", missing), &missing);
}

TEST_F(ConfigurationTest, GetValueGivesTheDefaultItselfForAMissingKey) {
    const Value fps(60);
    const Value& got = Configuration::getInstance()->getValue("ember.fps", fps);
    // The result is the caller's own object and not a copy, so a default passed in must live as
    // long as the returned reference is used.
    EXPECT_EQ(&got, &fps);
    EXPECT_EQ(got.asDouble(), 60.0);
}

TEST_F(ConfigurationTest, InfoDescribesTheFourBuildFacts) {
    const std::string info = Configuration::getInstance()->getInfo();
    for (const char* line : {"ember.version: ember-3.9\n", "ember.compiled_with_profiler: false\n",
                             "ember.compiled_with_gl_state_cache: true\n", "ember.build_type: RELEASE\n"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;
    }
    // The dot matters: "ember.compiled_with_gl_state_cache" contains "gl_" but not "gl.", so only
    // keys of the probe would match.
    EXPECT_EQ(info.find("gl."), std::string::npos) << info;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(info.rfind("\n{\n", 0), 0u) << info;  // the description of a map
}

TEST_F(ConfigurationTest, ProbingWithoutAContextChangesNothing) {
    Configuration* config = Configuration::getInstance();
    const std::string before = config->getInfo();
    ember::test::LogCapture log;
    config->gatherGPUInfo();
    EXPECT_EQ(config->getInfo(), before);
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    // Exactly one message is expected. The assertion also stops the test before element 0 is read
    // from an empty list.
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("no current GL context"), std::string::npos);
}

/*
 * Exercises the iOS application object through TestApplication: its life as the shared instance,
 * the language taken from the LANGUAGE environment variable, the start of the frame loop by run(),
 * and the device kind taken from the screen size. The language tests change the process
 * environment, so the fixture keeps the earlier value and puts it back in TearDown. The frame loop
 * is watched from outside, through the shared director caller and the count of active display
 * links.
 */
#include "ember/platform/ios/Application.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ember/platform/host/DisplayLink.h"
#include "ember/platform/host/HeadlessDisplay.h"
#include "tests/platform/ios/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace ember::test {
namespace {

class ApplicationTest : public PlatformTest {
protected:
    void language(const char* value) {
        // Only the first call in a test saves, so a second call does not take the test's own value
        // for the original. getenv returns null for an unset variable, and a std::string cannot be
        // built from null.
        if (!saved) saved.emplace(getenv("LANGUAGE") ? getenv("LANGUAGE") : "");
        setenv("LANGUAGE", value, 1);
    }
    void TearDown() override {
        if (saved) setenv("LANGUAGE", saved->c_str(), 1);
        PlatformTest::TearDown();
    }
    std::optional<std::string> saved;
};

TEST_F(ApplicationTest, IsTheSharedApplicationWhileItLives) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, TheLanguageIsTheFirstPreferredOnesCode) {
    TestApplication app;
    // Code and language are separate answers: sv_SE keeps its code sv although the language falls
    // back to ENGLISH.
    const struct {
        const char* preferred;
        const char* code;
        Language language;
    } cases[] = {
        {"zh_CN.UTF-8", "zh", Language::CHINESE}, {"zh_TW", "zh", Language::CHINESE},
        {"es_MX", "es", Language::SPANISH},      {"sv_SE", "sv", Language::ENGLISH},
        {"nb_NO", "nb", Language::NORWEGIAN},     {"bg", "bg", Language::BULGARIAN},
        {"fil_PH", "en", Language::ENGLISH},  // three letters do not fit
        {"C", "en", Language::ENGLISH},
    };
    for (const auto& c : cases) {
        language(c.preferred);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.preferred;
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.preferred;
    }
    EXPECT_EQ(Application::languageCodeOf("zh-Hans-CN"), "zh");
    EXPECT_EQ(Application::languageCodeOf("es-419"), "es");
    EXPECT_EQ(Application::languageCodeOf(""), "en");
    EXPECT_EQ(Application::languageOfCode("ja"), Language::JAPANESE);
    EXPECT_EQ(Application::languageOfCode("xx"), Language::ENGLISH);
}

TEST_F(ApplicationTest, TheLanguageCodeIsOneBufferOverwrittenByEachCall) {
    TestApplication app;
    language("de_DE");
    const char* first = app.getCurrentLanguageCode();
    language("fr_FR");
    const char* second = app.getCurrentLanguageCode();
    // A caller that keeps the first pointer sees its text change from de to fr, so the text must
    // be copied to be kept.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "fr");
    EXPECT_EQ(first[2], '\0');
}

TEST_F(ApplicationTest, RunStartsTheFrameLoopOnlyWhenTheLaunchSucceeds) {
    TestApplication app;
    app.launch = [] { return false; };
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(EMDirectorCaller::sharedDirectorCaller()->isRunning());
    EXPECT_EQ(host::DisplayLink::activeCount(), 0u);
    app.launch = [] { return true; };
    // Both runs return 0, so only the state of the frame loop tells a refused launch from a good
    // one.
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(EMDirectorCaller::sharedDirectorCaller()->isRunning());
    EXPECT_EQ(host::DisplayLink::activeCount(), 1u);
}

TEST_F(ApplicationTest, TheDirectorsAnimationIntervalReachesTheFrameLoop) {
    TestApplication app;
    Director::getInstance()->setAnimationInterval(1.0f / 30);  // running: restarted at once
    // The interval counts display refreshes: 1/30 s at 60 refreshes a second is 2.
    EXPECT_EQ(EMDirectorCaller::sharedDirectorCaller()->getInterval(), 2);
    EXPECT_EQ(host::DisplayLink::activeCount(), 1u);
}

TEST_F(ApplicationTest, TheDeviceKindAndURLsComeFromTheScreen) {
    TestApplication app;
    EXPECT_EQ(app.getTargetPlatform(), TargetPlatform::IPHONE);
    useScreen(1024, 768, 2);
    EXPECT_EQ(app.getTargetPlatform(), TargetPlatform::IPAD);
    LogCapture log;
    EXPECT_FALSE(app.openURL("https://example.org/"));
}

}  // namespace
}  // namespace ember::test

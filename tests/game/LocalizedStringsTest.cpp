#include "LocalizedStrings.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "ember/core/FileUtils.h"
#include "ember/platform/host/PlistObject.h"
#include "ember/platform/ios/Application.h"

namespace {

// An application whose device language comes from the user's preferred languages.
class LanguageApplication : public ember::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class LocalizedStringsTest : public testing::Test {
protected:
    void SetUp() override { ember::test::useGameResources(); }
    void TearDown() override { ember::FileUtils::destroyInstance(); }

    // The table as it loads with the device set to the language.
    StringTable loadedFor(const std::string& preferredLanguage) {
        ember::host::UserDefaults::standardUserDefaults().setObjectForKey(
            "AppleLanguages", ember::host::PlistObject::array({ember::host::PlistObject::string(preferredLanguage)}));
        StringTable table;
        loadStringTable(table);
        return table;
    }

    ember::test::ScopedPreferences prefs;
};

TEST_F(LocalizedStringsTest, TheDeviceLanguageChoosesTheColumn) {
    // Without an application the device counts as English.
    StringTable english;
    loadStringTable(english);
    EXPECT_EQ(findString(english, "NOT_ENOUGH_GEM"), "Not enough coins! Get more?");
    // The generated table holds a quoted field with doubled quotes.
    EXPECT_EQ(findString(english, "TOAST_QUOTE"), "He said, \"One more run!\"");

    LanguageApplication application;
    EXPECT_EQ(findString(loadedFor("zh-Hans-CN"), "NOT_ENOUGH_GEM"), "金币不够了，要获取更多金币吗？");
    // Only the pictures have a Spanish folder: the texts are English.
    EXPECT_EQ(findString(loadedFor("es-419"), "NOT_ENOUGH_GEM"), "Not enough coins! Get more?");
    EXPECT_EQ(findString(loadedFor("sv"), "NOT_ENOUGH_GEM"), "Not enough coins! Get more?");
}

TEST_F(LocalizedStringsTest, MissingKeysRowsAndFiles) {
    ember::test::TempDir dir;
    dir.write("string.csv", "key,Deutsch,Klingon\nA,eins,wa'\nB\nA,zwei,cha'\n");
    ember::FileUtils::getInstance()->setSearchPaths({dir.path() + "/"});
    StringTable table{{"KEPT", "old"}, {"A", "overwritten"}};
    loadStringTable(table, "English");
    // No "English" column: column 1; a later row wins; a short row gives "".
    EXPECT_EQ(findString(table, "A"), "zwei");
    EXPECT_EQ(findString(table, "B"), "");
    EXPECT_EQ(findString(table, "KEPT"), "old");
    EXPECT_EQ(findString(table, "NOPE"), "");

    ember::FileUtils::getInstance()->setSearchPaths({dir.path() + "/nothing-here/"});
    loadStringTable(table, "English");
    EXPECT_EQ(findString(table, "A"), "zwei");
}

TEST_F(LocalizedStringsTest, TheSharedTableIsFilledOnceAndTextsAreCopies) {
    StringTable& table = getStringTable();
    EXPECT_EQ(&table, &getStringTable());
    const std::string text = getLocalizedString("NOT_ENOUGH_GEM");
    table["NOT_ENOUGH_GEM"] = std::string(200, 'x');
    EXPECT_EQ(text, "Not enough coins! Get more?");
    EXPECT_EQ(getLocalizedString("NOT_ENOUGH_GEM"), std::string(200, 'x'));
    loadStringTable(table);
    EXPECT_EQ(getLocalizedString("NOT_ENOUGH_GEM"), "Not enough coins! Get more?");
    EXPECT_EQ(getLocalizedString("NO_SUCH_KEY"), "");
}

}  // namespace

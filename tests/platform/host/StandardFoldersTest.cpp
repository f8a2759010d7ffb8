/*
 * Checks which folders the host layer hands out for data, documents, preferences and caches, and
 * what decides between them. The fixture gives each test an empty home folder and no override, so
 * the paths follow from what the test itself sets. The order checked is an override set by
 * function, then EMBER_DATA_DIR, then the XDG variables, then the defaults under HOME. The
 * override and the application name belong to the whole process, which is why TearDown puts both
 * back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/StandardFolders.h"
#include "tests/platform/host/HostTestSupport.h"
#include "tests/support/TempDir.h"

namespace host = ember::host;

namespace {

// Every test starts without an override and with a home folder of its own.
class StandardFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        host::setDataFolderOverride("");
        env.unset("EMBER_DATA_DIR");
        env.unset("XDG_DATA_HOME");
        env.unset("XDG_CACHE_HOME");
        env.set("HOME", home.path());
    }
    void TearDown() override {
        host::setDataFolderOverride("");
        host::setApplicationName("ember");
    }
    bool isDirectory(const std::string& path) {
        return host::FileManager::defaultManager().directoryExistsAtPath(path);
    }

    // Declared before env, so it is destroyed after it: the folder outlives the guard that points
    // HOME at it.
    ember::test::TempDir home;
    ember::test::EnvGuard env;
};

}  // namespace

TEST_F(StandardFoldersTest, FallBackToTheXDGDefaultsUnderHome) {
    EXPECT_EQ(host::dataFolder(), home.path() + "/.local/share/ember/");
    EXPECT_EQ(host::documentsFolder(), home.path() + "/.local/share/ember/Documents/");
    EXPECT_EQ(host::preferencesFolder(), home.path() + "/.local/share/ember/Preferences/");
    EXPECT_EQ(host::cachesFolder(), home.path() + "/.cache/ember/");
    // Nothing else makes folders in the fresh home, so asking for a path must also have created
    // it.
    EXPECT_TRUE(isDirectory(host::documentsFolder()));
    EXPECT_TRUE(isDirectory(host::cachesFolder()));
}

TEST_F(StandardFoldersTest, FollowAbsoluteXDGVariablesOnly) {
    ember::test::TempDir data, cache;
    env.set("XDG_DATA_HOME", data.path());
    // The slash at the end must not be doubled in the result.
    env.set("XDG_CACHE_HOME", cache.path() + "/");
    EXPECT_EQ(host::documentsFolder(), data.path() + "/ember/Documents/");
    EXPECT_EQ(host::cachesFolder(), cache.path() + "/ember/");
    // A relative path and an empty value both count as unset.
    env.set("XDG_DATA_HOME", "relative/data");
    env.set("XDG_CACHE_HOME", "");
    EXPECT_EQ(host::documentsFolder(), home.path() + "/.local/share/ember/Documents/");
    EXPECT_EQ(host::cachesFolder(), home.path() + "/.cache/ember/");
}

TEST_F(StandardFoldersTest, OneFolderPerApplication) {
    host::setApplicationName("runner");
    EXPECT_EQ(host::applicationName(), "runner");
    EXPECT_EQ(host::documentsFolder(), home.path() + "/.local/share/runner/Documents/");
    ember::test::LogCapture log;
    // Names that are empty, dots or hold a slash cannot be one folder's name: each is refused with
    // a log line, four in all, and the name set before stays.
    for (const char* bad : {"", ".", "..", "a/b"}) host::setApplicationName(bad);
    EXPECT_EQ(log.count(), 4u);
    EXPECT_EQ(host::applicationName(), "runner");
}

TEST_F(StandardFoldersTest, AnOverridePutsEverythingUnderOneFolder) {
    ember::test::TempDir data;
    env.set("EMBER_DATA_DIR", data.path());
    EXPECT_EQ(host::dataFolderOverride(), data.path() + "/");
    EXPECT_EQ(host::documentsFolder(), data.path() + "/Documents/");
    EXPECT_EQ(host::preferencesFolder(), data.path() + "/Preferences/");
    EXPECT_EQ(host::cachesFolder(), data.path() + "/Caches/");

    // The function wins over the environment.
    ember::test::TempDir other;
    host::setDataFolderOverride(other.path());
    EXPECT_EQ(host::documentsFolder(), other.path() + "/Documents/");
    host::setDataFolderOverride("");
    EXPECT_EQ(host::documentsFolder(), data.path() + "/Documents/");
    EXPECT_FALSE(isDirectory(home.path() + "/.local"));  // the home was never touched
}

TEST_F(StandardFoldersTest, TheCommandLineOptionSetsTheOverride) {
    ember::test::TempDir data;
    const std::string option = "--data=" + data.path();
    // An unknown option is passed over, and the empty --data= is logged without ending the search,
    // so the fourth argument is still found.
    const char* argv[] = {"game", "--verbose", "--data=", option.c_str(), nullptr};
    ember::test::LogCapture log;
    EXPECT_TRUE(host::applyDataFolderOption(4, argv));
    EXPECT_EQ(log.count(), 1u);  // the empty one
    EXPECT_EQ(host::cachesFolder(), data.path() + "/Caches/");

    host::setDataFolderOverride("");
    // The first entry is skipped, and --data without an equals sign is not the option, so nothing
    // is set.
    const char* none[] = {"--data=/first/argument/is/the/program", "--data", nullptr};
    EXPECT_FALSE(host::applyDataFolderOption(2, none));
    EXPECT_EQ(host::dataFolderOverride(), "");
}

TEST_F(StandardFoldersTest, ARelativeOverrideIsTakenFromTheWorkingDirectory) {
    ember::test::TempDir work;
    char* saved = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    host::setDataFolderOverride("saves");
    const std::string documents = host::documentsFolder();
    ASSERT_EQ(::chdir(saved), 0);
    std::free(saved);
    // The working directory is reported with symbolic links resolved, so the temporary path has to
    // be resolved too before the two are compared.
    char* real = ::realpath(work.path().c_str(), nullptr);
    EXPECT_EQ(documents, std::string(real) + "/saves/Documents/");
    std::free(real);
}

TEST_F(StandardFoldersTest, HomeFolderComesFromTheEnvironmentWhenAbsolute) {
    // Unlike the other folders, the home folder is given without a slash at its end.
    env.set("HOME", home.path() + "//");
    EXPECT_EQ(host::homeFolder(), home.path());
    env.set("HOME", "relative");
    EXPECT_FALSE(host::homeFolder().empty());
    EXPECT_EQ(host::homeFolder()[0], '/');  // from the password database
}

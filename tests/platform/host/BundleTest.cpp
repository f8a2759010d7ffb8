/*
 * Checks how a resource name is turned into a path under a root folder, and where that root comes
 * from. The lookups run against a real temporary folder, so a hit means the file or folder exists.
 * The root tests then go through the fallback beside the executable, the environment variable and
 * the command line, with one bundle carried through three argument lists.
 */
#include "ember/platform/host/Bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace ember::host {
namespace {

TEST(BundleTest, FindsResourcesByNameTypeAndFolderCaseSensitively) {
    test::TempDir dir;
    dir.write("Resources/jump.mp3", "x");
    dir.write("Resources/eng/title.png", "x");
    // The slash added here must be gone from resourcePath(), or joined paths would hold a double
    // slash.
    Bundle bundle(dir.file("Resources") + "/");
    EXPECT_EQ(bundle.resourcePath(), dir.file("Resources"));

    struct Case {
        const char* name;
        const char* type;
        const char* directory;
        bool found;
        const char* relative;
    };
    // A folder counts as a resource too ("eng"), while an empty name finds nothing even though the
    // root itself exists.
    const Case cases[] = {
        {"jump", "mp3", "", true, "Resources/jump.mp3"},
        {"jump.mp3", "", "", true, "Resources/jump.mp3"},
        {"Jump.mp3", "", "", false, ""},
        {"jump", "MP3", "", false, ""},
        {"title.png", "", "eng", true, "Resources/eng/title.png"},
        {"title", "png", "eng/", true, "Resources/eng/title.png"},
        {"title.png", "", "", false, ""},
        {"title.png", "", "chn", false, ""},
        {"eng", "", "", true, "Resources/eng"},
        {"", "", "", false, ""},
    };
    for (const Case& c : cases) {
        const std::string path = bundle.pathForResource(c.name, c.type, c.directory);
        EXPECT_EQ(path, c.found ? dir.file(c.relative) : std::string())
            << c.name << " " << c.type << " " << c.directory;
    }
}

TEST(BundleTest, TheRootComesFromTheOptionTheEnvironmentOrTheExecutablesFolder) {
    ::unsetenv("EMBER_RESOURCES");
    EXPECT_EQ(Bundle::defaultResourcePath(), Bundle::executableDirectory() + "/Resources");
    EXPECT_FALSE(Bundle::executableDirectory().empty());

    ::setenv("EMBER_RESOURCES", "/tmp/elsewhere/", 1);
    EXPECT_EQ(Bundle::defaultResourcePath(), "/tmp/elsewhere");
    Bundle fromEnvironment;
    EXPECT_EQ(fromEnvironment.resourcePath(), "/tmp/elsewhere");
    ::unsetenv("EMBER_RESOURCES");

    char program[] = "game";
    char option[] = "--resources=/opt/game/Resources";
    char other[] = "--fullscreen";
    char* argv[] = {program, option, other, nullptr};
    int argc = 3;
    Bundle bundle;
    // The count is passed by reference: the option is cut from the list, so 3 becomes 2 and
    // "--fullscreen" moves down to index 1.
    EXPECT_TRUE(bundle.setResourcePathFromArguments(argc, argv));
    EXPECT_EQ(bundle.resourcePath(), "/opt/game/Resources");
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--fullscreen");

    char flag[] = "--resources";
    char value[] = "/srv/res";
    char* argv2[] = {program, flag, value, nullptr};
    int argc2 = 3;
    EXPECT_TRUE(bundle.setResourcePathFromArguments(argc2, argv2));
    EXPECT_EQ(bundle.resourcePath(), "/srv/res");
    // The two-word form uses up both the flag and its value, leaving only the program name.
    EXPECT_EQ(argc2, 1);

    char* argv3[] = {program, other, nullptr};
    int argc3 = 2;
    EXPECT_FALSE(bundle.setResourcePathFromArguments(argc3, argv3));
    EXPECT_EQ(argc3, 2);
    // Arguments without the option leave the earlier root in place.
    EXPECT_EQ(bundle.resourcePath(), "/srv/res");
}

}  // namespace
}  // namespace ember::host

/*
 * Checks the exact version string, and that the temporary directory helper creates nested files
 * and deletes its tree on leaving scope.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ember/core/Version.h"
#include "tests/support/TempDir.h"

TEST(VersionTest, ReportsEmber39) {
    EXPECT_STREQ(ember::emberVersion(), "ember-3.9");
}

TEST(TempDirTest, WritesNestedFilesAndRemovesThemAfterwards) {
    // Kept outside the block because the path is needed after dir is destroyed.
    std::string root;
    {
        ember::test::TempDir dir;
        root = dir.path();
        const std::string file = dir.write("a/b/c.txt", "hello");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 5);
    }
    struct stat st {};
    EXPECT_NE(::stat(root.c_str(), &st), 0);
}

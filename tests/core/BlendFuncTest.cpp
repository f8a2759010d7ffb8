/*
 * Checks a pair of GL blend factors and its three named constants. The static assertions prove
 * size, copyability and constant initialisation while compiling, and the tests then tie the
 * literal values to the names in the GL header and check the comparison operators.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "ember/core/BlendFunc.h"

using ember::BlendFunc;

// Adding a field or a user-written copy constructor would break this.
static_assert(std::is_trivially_copyable<BlendFunc>::value && sizeof(BlendFunc) == 8, "two 32-bit factors");
// Constant-initialised: usable before any other file's static initialisation has run.
static_assert(BlendFunc::DISABLED.src == 1 && BlendFunc::DISABLED.dst == 0, "");
// The factors are spelled as numbers here. NamedPairsHoldTheirGlFactors compares the same fields
// with the GL names.
static_assert(BlendFunc::PREMULTIPLIED.src == 1 && BlendFunc::PREMULTIPLIED.dst == 0x303, "");
static_assert(BlendFunc::STRAIGHT.src == 0x302 && BlendFunc::STRAIGHT.dst == 0x303, "");

namespace {

TEST(BlendFuncTest, NamedPairsHoldTheirGlFactors) {
    EXPECT_EQ(BlendFunc::DISABLED.src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(BlendFunc::DISABLED.dst, static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(BlendFunc::PREMULTIPLIED.src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(BlendFunc::PREMULTIPLIED.dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(BlendFunc::STRAIGHT.src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(BlendFunc::STRAIGHT.dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

TEST(BlendFuncTest, DefaultsToZeroAndComparesBothFactors) {
    const BlendFunc none;
    EXPECT_EQ(none.src, 0u);
    EXPECT_EQ(none.dst, 0u);
    // A pair built by hand must equal the named one, since equality goes by the two factors and
    // not by identity.
    const BlendFunc custom{GL_ONE, GL_ZERO};
    EXPECT_TRUE(custom == BlendFunc::DISABLED);
    EXPECT_FALSE(custom != BlendFunc::DISABLED);
    EXPECT_TRUE(BlendFunc::PREMULTIPLIED != BlendFunc::STRAIGHT);  // sources differ
    EXPECT_TRUE(BlendFunc::PREMULTIPLIED != BlendFunc::DISABLED);  // destinations differ
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ember::test {

// The fonts text tests draw with, whatever the machine has installed: a private font folder holding
// DejaVu Sans and WenQuanYi Micro Hei from the system's packages, and a font configuration that knows
// only that folder, maps the generic sans-serif family to DejaVu Sans (then WenQuanYi Micro Hei) and
// fixes grey anti-aliasing without hinting. Made once per process and installed as the current
// configuration of the font service; a failure when the packaged fonts are missing.
::testing::AssertionResult usePinnedFonts();

// The pinned Latin and CJK families.
constexpr const char* kPinnedLatinFamily = "DejaVu Sans";
constexpr const char* kPinnedCJKFamily = "WenQuanYi Micro Hei";

}  // namespace ember::test

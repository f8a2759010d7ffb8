/*
 * Builds a throwaway font setup for the process and hands it to both fontconfig and Pango. The one
 * entry point runs the setup on its first call and repeats that result afterwards. The setup
 * checks the font files, links them into a temporary folder, writes a configuration naming that
 * folder, then loads and installs it.
 */
#include "tests/support/PinnedFonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <memory>

#include "tests/support/TempDir.h"

namespace ember::test {

namespace {

// Where Debian's fonts-dejavu-core and fonts-wqy-microhei put their files.
constexpr const char* kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCJKFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The "same" binding gives the substituted families the strength of the generic name they replace.
// The edits with target "font" apply after a font is matched, so they override whatever rendering
// options the pattern brought.
std::string configuration(const TempDir& dir) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           "  <dir>" + dir.file("fonts") + "</dir>\n"
           "  <cachedir>" + dir.file("cache") + "</cachedir>\n"
           "  <alias binding=\"same\"><family>sans-serif</family><prefer>"
           "<family>DejaVu Sans</family><family>WenQuanYi Micro Hei</family></prefer></alias>\n"
           "  <alias binding=\"same\"><family>Sans</family><prefer>"
           "<family>DejaVu Sans</family><family>WenQuanYi Micro Hei</family></prefer></alias>\n"
           "  <match target=\"font\">\n"
           "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
           "    <edit name=\"hinting\" mode=\"assign\"><bool>false</bool></edit>\n"
           "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintnone</const></edit>\n"
           "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
           "    <edit name=\"embeddedbitmap\" mode=\"assign\"><bool>false</bool></edit>\n"
           "  </match>\n</fontconfig>\n";
}

::testing::AssertionResult pin() {
    // Checked first because symlink succeeds even when its target does not exist.
    for (const char* font : {kLatinFont, kCJKFont}) {
        if (::access(font, R_OK) != 0) {
            return ::testing::AssertionFailure() << font << " is missing (scripts/deps.sh installs it)";
        }
    }
    // Lives until the process ends: the font service keeps reading the folder.
    static TempDir dir;
    // The links need the fonts folder to exist, as symlink creates no folders.
    dir.write("fonts/.keep", "");
    if (::symlink(kLatinFont, dir.file("fonts/DejaVuSans.ttf").c_str()) != 0 ||
        ::symlink(kCJKFont, dir.file("fonts/wqy-microhei.ttc").c_str()) != 0) {
        return ::testing::AssertionFailure() << "cannot link the fonts into " << dir.path();
    }
    const std::string file = dir.write("fonts.conf", configuration(dir));
    FcConfig* config = FcConfigCreate();
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return ::testing::AssertionFailure() << "the font configuration " << file << " does not load";
    }
    // Pango's default map is given the configuration directly, provided it is fontconfig based.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    // Drops only this function's reference; the installed configuration stays alive through its
    // users.
    FcConfigDestroy(config);
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult usePinnedFonts() {
    // A failure is kept too: later calls return it without trying again.
    static const ::testing::AssertionResult result = pin();
    return result;
}

}  // namespace ember::test

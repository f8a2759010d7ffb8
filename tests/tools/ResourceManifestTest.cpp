// Every file and frame the game names must exist, load and have the sizes the game's positions assume.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "ResourceReaders.h"
#include "ember/loop/Director.h"
#include "ember/renderer/Texture2D.h"
#include "ember/scene/SpriteFrame.h"
#include "ember/scene/SpriteFrameCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

using namespace restest;

namespace {

// These are folder names directly under the resources directory, passed to resolve as they stand.
// The localized test expects exactly three different copies of a picture, written as a literal 3,
// so a language added here needs that number changed with it.
const char* const kLangs[] = {"chn", "spn", "eng"};

// Both ends are included and the number is not padded: range("taskType", 1, 6, ".png") gives
// taskType1.png to taskType6.png, six names. When from is greater than to, the list is empty, and
// the checks that walk it have nothing to test.
std::vector<std::string> range(const std::string& prefix, int from, int to, const std::string& suffix) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i) + suffix);
    return v;
}

// Pictures that must resolve from the bundle root.
std::vector<std::string> rootPictures() {
    // The names go into paths as they stand, odd spellings such as moerJewelLock.png included, so
    // an entry and its file have to be renamed together. A normal picture and its Lock partner
    // each need their own entry, because nothing derives one name from the other.
    std::vector<std::string> v = {"hurt.png",
                                  "attMenu.png",
                                  "attMenuLock.png",
                                  "jumpMenu.png",
                                  "jumpMenuLock.png",
                                  "CD.png",
                                  "taskBoardInGame.png",
                                  "taskIndex.png",
                                  "taskTypeDone.png",
                                  "power_bar.png",
                                  "power_progress.png",
                                  "blood.png",
                                  "bigBoard.png",
                                  "fireWarnning.png",
                                  "tool1.png",
                                  "tool2.png",
                                  "enemy1_hurt1.png",
                                  "enemy1_hurt2.png",
                                  "enemy2_hurt1.png",
                                  "enemy2_hurt2.png",
                                  "enemy3_hurt1.png",
                                  "enemy3_hurt2.png",
                                  "enemy3_hurt3.png",
                                  "background2.jpg",
                                  "background.jpg",
                                  "background3.jpg",
                                  "cloud1.png",
                                  "cloud2.png",
                                  "cloud3.png",
                                  "sign.png",
                                  "signLock.png",
                                  "sign_close_1.png",
                                  "firework.png",
                                  "bigMenu.png",
                                  "bigMenuLock.png",
                                  "protectMenu.png",
                                  "protectMenuLock.png",
                                  "pause.png",
                                  "pauseLock.png",
                                  "shopMenu.png",
                                  "shopMenuLock.png",
                                  "isProtect.png",
                                  "isProtectLock.png",
                                  "protectTimer.png",
                                  "pauseBoard.png",
                                  "returnMenu.png",
                                  "returnMenuLock.png",
                                  "continueMenu.png",
                                  "continueMenuLock.png",
                                  "restartMenu.png",
                                  "restartMenuLock.png",
                                  "passBoard.png",
                                  "star.png",
                                  "nextMenu.png",
                                  "nextMenuLock.png",
                                  "nextDisable.png",
                                  "overRestarMenu.png",
                                  "overRestartMenuLock.png",
                                  "overReturnMain.png",
                                  "overReturnMainLock.png",
                                  "shareMenu.png",
                                  "shareMenulock.png",
                                  "toastBoard.png",
                                  "toastSure.png",
                                  "toastSureLock.png",
                                  "toastCancer.png",
                                  "toastCancerLock.png",
                                  "mainBackground.jpg",
                                  "startMenu.png",
                                  "startMenuLock.png",
                                  "alpha.png",
                                  "alphaLock.png",
                                  "setMenu.png",
                                  "setMenuLock.png",
                                  "musicOn.png",
                                  "soundOn.png",
                                  "musicOff.png",
                                  "soundOff.png",
                                  "chooseReturn.png",
                                  "chooseReturnLock.png",
                                  "chooseMenu.png",
                                  "chooseLock.png",
                                  "chooseShop.png",
                                  "chooseShopLock.png",
                                  "index.png",
                                  "contentIndex.png",
                                  "taskBoard.png",
                                  "mengban01.png",
                                  "shopBackground.jpg",
                                  "shopReturn.png",
                                  "shopReturnLock.png",
                                  "moreJewel.png",
                                  "moerJewelLock.png",
                                  "shopBuy.png",
                                  "shopBuyLock.png",
                                  "shopBuyDisable2.png",
                                  "Chest.png",
                                  "PaBody.png",
                                  "Aegis.png",
                                  "housepet.png",
                                  "box.png",
                                  "boxOpen.png",
                                  "boxLight.png",
                                  "boxBoard.png",
                                  "boxSure.png",
                                  "boxSureLock.png",
                                  "moreClose.png",
                                  "moreCloseLock.png",
                                  "moreBuy.png",
                                  "moreBuyLock.png",
                                  "coin.png",
                                  "load.png",
                                  "player_hurt.png",
                                  "runNum.png",
                                  "toolNum.png",
                                  "doneNum.png",
                                  "toastNum.png",
                                  "shopNum1.png",
                                  "shopNum2.png",
                                  "tiles_meadow.png",
                                  "tiles_canyon.png",
                                  "tiles_snow.png",
                                  "choose_tiles.png"};
    for (auto& n : range("taskType", 1, 6, ".png")) v.push_back(n);
    return v;
}

// Pictures with words on them: only in the language folders, never in the root (a root copy would hide
// them, since the root is searched first).
std::vector<std::string> localizedPictures() {
    // Each name stands for three files, one for each entry of kLangs. The 12 names listed here
    // plus 5 teacher, 24 task and 5 boxTool pictures make 46 names, so 138 files.
    std::vector<std::string> v = {
        "logo.png",     "toastTitle3.png", "toastTitle6.png",     "win.png",
        "lose.png",     "Revive11.png",    "signBackground1.png", "moreJewelBackground.png",
        "Chest__a.png", "PaBody__a.png",   "Aegis__a.png",        "housepet__a.png"};
    for (auto& n : range("teacher", 1, 5, ".png")) v.push_back(n);
    for (auto& n : range("task", 1, 24, ".png")) v.push_back(n);
    for (auto& n : range("boxTool", 1, 5, ".png")) v.push_back(n);
    return v;
}

// One expected sheet: its plist, relative to the resources directory, and the frames it must hold.
// The list is a minimum, so a sheet may have more frames than are named.
struct SheetSpec {
    std::string plist;
    std::vector<std::string> frames;
};

// Two tests walk this table, so a sheet added here is checked twice: as data through readSheet,
// and as the engine loads it through the sprite-frame cache.
std::vector<SheetSpec> sheets() {
    auto r = [](const char* p, int a, int b, const char* s) { return range(p, a, b, s); };
    // The jump frames come in two runs, 1 to 4 and 11 to 18, twelve names in all; 5 to 10 are not
    // asked for.
    std::vector<std::string> jump = r("jump_", 1, 4, ".png");
    for (auto& n : r("jump_", 11, 18, ".png")) jump.push_back(n);
    std::vector<std::string> highlight;
    // Numbers 4 and 5 are left out, so a single range cannot build this list. The space and the
    // brackets belong to the frame name.
    for (int n : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13})
        highlight.push_back("highlight (" + std::to_string(n) + ").png");
    // An empty list, as for root.plist and petLight.plist, asks for no particular frame. The sheet
    // must still load, and whatever frames it does hold still go through the geometry checks of
    // the reader test.
    return {
        {"revive.plist", r("revive (", 1, 15, ").png")},
        {"eat.plist", r("eat", 1, 8, ".png")},
        {"fire.plist", r("fire (", 1, 8, ").png")},
        {"root.plist", {}},
        {"jump_light.plist", r("jump_light", 1, 7, ".png")},
        {"enemy_att.plist", r("enemy_att", 1, 7, ".png")},
        {"enemy2_att.plist", r("enemy2_att", 1, 7, ".png")},
        {"enemy3_att.plist", r("enemy3_att", 1, 8, ".png")},
        {"power.plist", r("power", 1, 7, ".png")},
        {"load_new.plist", r("load_", 1, 5, ".png")},
        {"bigLoad.plist", r("bigLoad", 1, 4, ".png")},
        {"firework.plist", r("firework (", 1, 19, ").png")},
        {"broken.plist", r("broken", 1, 4, ".png")},
        {"protect.plist", r("protect (", 1, 10, ").png")},
        {"att.plist", r("att", 1, 6, ".png")},
        {"jump_new.plist", jump},
        {"petRun.plist", r("petRun", 1, 8, ".png")},
        {"run.plist", r("run", 1, 10, ".png")},
        {"fly.plist", r("fly", 1, 3, ".png")},
        {"playerLoad.plist", r("playerLoad", 1, 3, ".png")},
        {"petLight.plist", {}},
        {"mao.plist", r("mao (", 1, 8, ").png")},
        {"highlight.plist", highlight},
    };
}

// The extension test is case-sensitive, and a path that does not end in .jpg counts as a PNG. The
// length check comes first because size() - 4 would wrap around on a path shorter than four
// characters.
Picture decode(const std::string& path) {
    return path.size() > 4 && path.substr(path.size() - 4) == ".jpg" ? decodeJpeg(path) : decodePng(path);
}

}  // namespace

// A root picture must resolve to the same path whatever the language. resolve returns an empty
// string for a missing file, so that case fails the same comparison as a wrong folder does.
TEST(ResourceManifest, RootPicturesResolveAndDecode) {
    for (const auto& name : rootPictures()) {
        for (const char* lang : kLangs) {
            const std::string full = resolve(name, lang);
            ASSERT_EQ(full, resourcesDir() + "/" + name) << name << " for " << lang;
        }
        // Decoded once for each name, outside the language loop, since the loop has shown that the
        // three languages share this one file.
        const Picture p = decode(resourcesDir() + "/" + name);
        EXPECT_TRUE(p.ok && p.width > 0 && p.height > 0) << name;
    }
}

// The opposite rule to the root pictures: no copy in the root, and one in each language folder. A
// single root copy would win in resolve for all three languages.
TEST(ResourceManifest, LocalizedPicturesResolveToTheirLanguageFolder) {
    for (const auto& name : localizedPictures()) {
        EXPECT_FALSE(fileExists(resourcesDir() + "/" + name))
            << name << " in the root hides the language copies";
        // Holds whole files, byte for byte, so identical copies collapse into one entry. It
        // compares bytes and not pixels: the same picture encoded in two ways counts as two.
        std::set<std::string> contents;
        for (const char* lang : kLangs) {
            const std::string full = resolve(name, lang);
            ASSERT_EQ(full, resourcesDir() + "/" + lang + "/" + name) << name;
            const Picture p = decodePng(full);
            EXPECT_TRUE(p.ok) << full;
            contents.insert(*readFile(full));
        }
        // Three entries mean no two languages share a copy. If a picture were copied unchanged
        // from one folder to another, the set would hold 2.
        EXPECT_EQ(contents.size(), 3u) << name << " should differ per language";
    }
}

// Most limits here are minimums, so that art may grow without touching the test. The exceptions
// are the board, which must match exactly, and the tutorial pictures, which have upper limits.
TEST(ResourceManifest, PicturesAreAtLeastTheSizesTheGameCutsOrPlaces) {
    struct MinSize {
        const char* name;
        int w, h;
    };
    // Width and height are in pixels of the decoded file. Names are looked up in the root only, so
    // a picture from the language folders does not belong in this table.
    const MinSize sizes[] = {{"enemy1_hurt1.png", 59, 91},
                             {"enemy1_hurt2.png", 92, 51},
                             {"enemy2_hurt2.png", 88, 91},
                             {"enemy3_hurt2.png", 79, 102},
                             {"coin.png", 96, 32},
                             {"load.png", 99, 97},
                             {"player_hurt.png", 99, 97},
                             {"box.png", 274, 231},
                             {"boxOpen.png", 274, 231},
                             {"mengban01.png", 534, 320},
                             {"bigMenu.png", 70, 30},
                             {"protectMenu.png", 70, 30},
                             {"hurt.png", 800, 480},
                             {"mainBackground.jpg", 800, 480},
                             {"shopBackground.jpg", 800, 480},
                             {"choose_tiles.png", 800, 480}};
    for (const auto& s : sizes) {
        const Picture p = decode(resourcesDir() + "/" + s.name);
        ASSERT_TRUE(p.ok) << s.name;
        EXPECT_GE(p.width, s.w) << s.name;
        EXPECT_GE(p.height, s.h) << s.name;
    }
    // The big hero's floor: its top must be at y 170 when placed at (0, 123).
    const Picture board = decodePng(resourcesDir() + "/bigBoard.png");
    EXPECT_EQ(board.width, 800);
    // Exact rather than a minimum, since 123 + 47 = 170: a board one pixel taller would put the
    // floor at 171.
    EXPECT_EQ(board.height, 47);
    // Tutorial pictures are menu items: small enough to leave both touch halves reachable.
    for (const char* lang : kLangs)
        for (auto& n : range("teacher", 1, 5, ".png")) {
            // Read straight from each language folder, not through resolve. Only upper limits are
            // set here; that the same teacher pictures exist and decode is the localized test's
            // part.
            const Picture p = decodePng(resourcesDir() + "/" + lang + "/" + n);
            EXPECT_LE(p.width, 300) << n;
            EXPECT_LE(p.height, 200) << n;
        }
}

TEST(ResourceManifest, BackgroundsTileAtTheWidthsTheLayerUses) {
    // The widths are exact, and they differ: 720, 717 and 800. A picture redrawn at another width
    // needs its entry here and the layer that uses it changed together.
    const std::pair<const char*, int> bgs[] = {
        {"background2.jpg", 720}, {"background.jpg", 717}, {"background3.jpg", 800}};
    for (const auto& [name, width] : bgs) {
        const Picture p = decodeJpeg(resourcesDir() + "/" + name);
        ASSERT_TRUE(p.ok) << name;
        EXPECT_EQ(p.width, width) << name;
        EXPECT_EQ(p.height, 480) << name;
        // The last column must run on into the first.
        double diff = 0;
        // Compares the first and last pixel of each row in red, green and blue; alpha is left out.
        // In a picture 720 wide, row 1 starts at pixel 720 and ends at pixel 1439, and each index
        // is multiplied by 4 for the bytes of a pixel.
        for (int y = 0; y < p.height; ++y)
            for (int c = 0; c < 3; ++c)
                diff += std::abs(int(p.rgba[(size_t(y) * p.width) * 4 + c]) -
                                 int(p.rgba[(size_t(y) * p.width + p.width - 1) * 4 + c]));
        // The mean difference of a channel, out of 255. With 480 rows there are 1440 samples, so
        // the sum must stay below 17280; a few rows that differ strongly can pass if the rest
        // match.
        EXPECT_LT(diff / (p.height * 3), 12.0) << name << " has a seam";
    }
}

TEST(ResourceManifest, DigitStripsHoldTenCellsInOneRow) {
    // The two numbers are the size of one cell, not of the picture: runNum.png with cells of 16 by
    // 20 must be 160 by 20.
    const std::tuple<const char*, int, int> strips[] = {{"runNum.png", 16, 20},  {"toolNum.png", 9, 14},
                                                        {"doneNum.png", 10, 19}, {"toastNum.png", 20, 26},
                                                        {"shopNum1.png", 9, 14}, {"shopNum2.png", 8, 15}};
    for (const auto& [name, w, h] : strips) {
        const Picture p = decodePng(resourcesDir() + "/" + name);
        ASSERT_TRUE(p.ok) << name;
        EXPECT_EQ(p.width, 10 * w) << name;
        EXPECT_EQ(p.height, h) << name;
        // Every cell holds a glyph.
        for (int d = 0; d < 10; ++d) {
            // Counts the pixels of the cell whose alpha is above 128, so faint edges do not count.
            // More than 5 are needed, which tells a drawn cell from an empty one but not which
            // digit it shows.
            int ink = 0;
            // Cell d covers the columns from d * w up to, but not including, (d + 1) * w. For
            // runNum.png, cell 3 is columns 48 to 63.
            for (int y = 0; y < h; ++y)
                for (int x = d * w; x < (d + 1) * w; ++x)
                    ink += p.rgba[(size_t(y) * p.width + x) * 4 + 3] > 128;
            EXPECT_GT(ink, 5) << name << " cell " << d;
        }
    }
}

TEST(ResourceManifest, SpriteSheetsLoadAndHoldEveryNamedFrame) {
    // Kept outside the loop so that names from earlier sheets are still known when a later one is
    // read. Only whether emplace inserted the name matters: it reports false for a name that is
    // already there.
    std::map<std::string, std::string> frameOwner;
    for (const auto& spec : sheets()) {
        const SheetInfo s = readSheet(resourcesDir() + "/" + spec.plist);
        ASSERT_TRUE(s.ok) << spec.plist;
        EXPECT_EQ(s.format, 2) << spec.plist;
        ASSERT_FALSE(s.texture.empty()) << spec.plist;
        const Picture tex = decodePng(resourcesDir() + "/" + s.texture);
        ASSERT_TRUE(tex.ok) << s.texture;
        // Checks the named frames against the sheet; the loop after it goes the other way and
        // checks all frames in the sheet, named or not.
        for (const auto& name : spec.frames) EXPECT_TRUE(s.frames.count(name)) << spec.plist << ": " << name;
        for (const auto& [name, f] : s.frames) {
            // The bounds below take w along x and h along y in the texture, which fits only frames
            // that are stored upright.
            EXPECT_FALSE(f.rotated) << name;
            EXPECT_GT(f.w, 0) << name;
            // x + w is one past the last column, so equality is allowed: a frame at x 100 with
            // width 28 just fits a texture 128 wide.
            EXPECT_LE(f.x + f.w, tex.width) << name;
            EXPECT_LE(f.y + f.h, tex.height) << name;
            EXPECT_GE(f.sourceW, f.w) << name;
            EXPECT_GE(f.sourceH, f.h) << name;
            // The trimmed rectangle lies inside the source rectangle.
            EXPECT_LE(std::abs(f.offX) * 2, f.sourceW - f.w + 1e-6) << name;
            // The offset runs from the centre of the source to the centre of the trimmed
            // rectangle, so it can be at most half of what was trimmed away. With a source height
            // of 100 and a trimmed height of 60, 40 rows are gone and offY may lie between -20 and
            // 20. The 1e-6 absorbs rounding.
            EXPECT_LE(std::abs(f.offY) * 2, f.sourceH - f.h + 1e-6) << name;
            // The first sheet to hold a name wins: no name may be in two sheets.
            EXPECT_TRUE(frameOwner.emplace(name, spec.plist).second) << name << " in two sheets";
        }
    }
    // The menu layer batches fireworks under "firework.png".
    EXPECT_EQ(readSheet(resourcesDir() + "/firework.plist").texture, "firework.png");
}

// The sheets as the game loads them: through the sprite-frame cache onto textures of the director's cache.
class GameSheetsTest : public ember::test::GLTest {
protected:
    // The sprite-frame cache is one shared instance, so it is dropped here to keep its frames from
    // reaching a later test. It goes before the base fixture is torn down because its frames refer
    // to textures.
    void TearDown() override {
        ember::SpriteFrameCache::destroyInstance();
        GLTest::TearDown();
    }
};

TEST_F(GameSheetsTest, EverySheetLoadsThroughTheSpriteFrameCache) {
    // Comes before the first sheet is added, because the textures of the sheets are loaded through
    // this cache.
    ember::Director::getInstance()->createTextureCache();
    ember::SpriteFrameCache* cache = ember::SpriteFrameCache::getInstance();
    for (const auto& spec : sheets()) {
        // Made anew for each sheet, so the count and the first message belong to this sheet alone.
        ember::test::LogCapture logs;
        cache->addSpriteFramesWithFile(resourcesDir() + "/" + spec.plist);
        // A single captured message fails the sheet, even if its frames turn out usable. For a
        // sheet with an empty frame list this is the whole check.
        EXPECT_EQ(logs.count(), 0u) << spec.plist << ": " << logs.first();
        for (const auto& name : spec.frames) {
            // The cache gathers the frames of all sheets added so far, so a hit does not prove
            // that the frame came from this sheet. The reader test covers that by looking in each
            // plist and refusing names shared between sheets.
            ember::SpriteFrame* frame = cache->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << spec.plist << ": " << name;
            ember::Texture2D* texture = frame->getTexture();
            ASSERT_NE(texture, nullptr) << name;
            // The rectangle is taken in pixels because it is compared with the pixel size of the
            // texture; mixing points and pixels would break the bounds under a content scale other
            // than 1.
            const ember::Rect& rect = frame->getRectInPixels();
            EXPECT_GT(rect.size.width, 0) << name;
            EXPECT_LE(rect.getMaxX(), texture->getPixelWidth()) << name;
            EXPECT_LE(rect.getMaxY(), texture->getPixelHeight()) << name;
        }
    }
}

TEST(ResourceManifest, HeroFramesShareTheFootLine) {
    // The hero's anchor is (0.6, 0.15): every pose is drawn in a frame whose source size puts the feet there,
    // and the attack frames are untrimmed because the game replaces their offsets.
    const SheetInfo att = readSheet(resourcesDir() + "/att.plist");
    // Covers whatever frames att.plist holds, not only att1 to att6. A zero offset leaves the
    // frame centred in its source, so replacing the offset starts from a known place.
    for (const auto& [name, f] : att.frames) {
        EXPECT_EQ(f.offX, 0) << name;
        EXPECT_EQ(f.offY, 0) << name;
        EXPECT_EQ(f.w, f.sourceW) << name;
    }
    const SheetInfo run = readSheet(resourcesDir() + "/run.plist");
    for (const auto& [name, f] : run.frames) {
        // Bottom of the trimmed rectangle, in source coordinates from the bottom.
        const double bottom = f.sourceH / 2.0 + f.offY - f.h / 2.0;
        // Allows 4 pixels either way, since feet move during a run: for a source height of 100 the
        // bottom may lie from 11 to 19.
        EXPECT_NEAR(bottom, 0.15 * f.sourceH, 4.0) << name;
    }
}

TEST(ResourceManifest, StringTableHasTheGameKeyInBothLanguages) {
    const auto text = readFile(resourcesDir() + "/string.csv");
    ASSERT_TRUE(text);
    const auto rows = parseCsv(*text);
    ASSERT_GE(rows.size(), 2u);
    // Fixes the order of the columns, on which r[1] and r[2] below depend. parseCsv strips nothing
    // from the start of the text, so a byte order mark would become part of the first field and
    // fail here.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"key", "Chinese", "English"}));
    bool found = false;
    // The header row is walked too, but its first field is "key" and cannot match. The loop does
    // not stop at a match, so a repeated key has each of its rows checked.
    for (const auto& r : rows)
        if (!r.empty() && r[0] == "NOT_ENOUGH_GEM") {
            found = true;
            // Stops the test before r[1] and r[2] are read from a short row. An empty last column
            // still counts as a field in parseCsv, so it passes here and fails as empty text
            // below.
            ASSERT_EQ(r.size(), 3u);
            EXPECT_FALSE(r[1].empty());
            EXPECT_FALSE(r[2].empty());
        }
    EXPECT_TRUE(found);
}

TEST(ResourceManifest, SoundsDecodeAndTheTuneLastsAboutThirtySeconds) {
    const char* names[] = {"background.mp3", "jewel.mp3",     "jewel1.mp3",     "jewel2.mp3",
                           "broken.mp3",     "buy.mp3",       "openBox.mp3",    "jump.mp3",
                           "jump2.mp3",      "enemyDied.mp3", "hinderHurt.mp3", "addLife.mp3",
                           "bigLoad.mp3",    "menu.mp3",      "win.mp3",        "lose.mp3"};
    for (const char* name : names) {
        const std::string path = resourcesDir() + "/" + name;
        // Zeroed because libsndfile expects the format field to be 0 when a file is opened for
        // reading; sf_open then fills in the rest.
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << name << ": " << sf_strerror(nullptr);
        // The format value also carries the subtype and byte order; the mask leaves only the
        // container type to compare.
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_MPEG) << name;
        // 4096 is a count of floats, not of frames: a stereo file is read 2048 frames at a time.
        std::vector<float> buf(4096);
        sf_count_t total = 0, got;
        float peak = 0;
        // Counts in frames, one sample for each channel, and returns 0 at the end of the file.
        // Decoding to the end measures the length from real audio instead of the header.
        while ((got = sf_readf_float(f, buf.data(), sf_count_t(buf.size()) / info.channels)) > 0) {
            total += got;
            // got is in frames, so it is multiplied by the channels to reach every sample just
            // read.
            for (sf_count_t i = 0; i < got * info.channels; ++i) peak = std::max(peak, std::fabs(buf[i]));
        }
        sf_close(f);
        // Frames over frames per second, so the channel count plays no part: 1323000 frames at
        // 44100 Hz are 30 seconds.
        const double seconds = double(total) / info.samplerate;
        // Samples read as floats normally have a full scale of 1.0, so the loudest one must pass a
        // fifth of it.
        EXPECT_GT(peak, 0.2f) << name << " is silent";
        // The tune may last from 28 to 32 seconds; the other sounds are effects and must stay
        // between 0.05 and 3.
        if (std::string(name) == "background.mp3") {
            EXPECT_NEAR(seconds, 30.0, 2.0);
        } else {
            EXPECT_GT(seconds, 0.05) << name;
            EXPECT_LT(seconds, 3.0) << name;
        }
    }
}

#include "ember/core/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ember/core/FileUtils.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"
#include "ember/platform/ios/FileUtilsApple.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace {

using ember::UserDefault;
using ember::host::UserDefaults;
using ember::test::LogCapture;
using ember::test::TempDir;

// One data folder for the whole process: the legacy file's path is fixed by the first getInstance.
// Keys differ from test to test, since the store remembers for the process which legacy keys it has
// dealt with.
const std::string& processDataFolder() {
    static TempDir dir;
    return dir.path();
}

std::string readFile(const std::string& path, bool* exists = nullptr) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (exists) *exists = f != nullptr;
    if (!f) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

std::string legacyDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" + body + "</userDefaultRoot>\n";
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ember::host::setDataFolderOverride(processDataFolder());
        legacyPath = ember::host::cachesFolder() + "UserDefault.xml";
        storePath = ember::host::preferencesFolder() + ember::host::applicationName() + ".plist";
        ::unlink(legacyPath.c_str());
        ::unlink(storePath.c_str());
        UserDefaults::resetStandardUserDefaults();
        UserDefault::destroyInstance();
        store = UserDefault::getInstance();
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        UserDefaults::resetStandardUserDefaults();
        ember::FileUtils::destroyInstance();
        ember::host::setDataFolderOverride("");
    }

    void writeLegacy(const std::string& body) { writeFile(legacyPath, legacyDocument(body)); }
    std::string legacy(bool* exists = nullptr) const { return readFile(legacyPath, exists); }
    bool legacyExists() const {
        bool exists = false;
        readFile(legacyPath, &exists);
        return exists;
    }
    UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    // As the main loop ends its turn: the store writes what the turn changed.
    void endTurn() { ember::host::RunLoop::main().endTurn(); }

    std::string legacyPath;
    std::string storePath;
    UserDefault* store = nullptr;
};

TEST_F(UserDefaultTest, SharedInstanceIsTheInstance) {
    EXPECT_EQ(UserDefault::sharedInstance(), store);
}

TEST_F(UserDefaultTest, ALegacyKeyMovesIntoTheStoreOnItsFirstRead) {
    writeLegacy("<coins>120</coins><sound>true</sound>");
    EXPECT_EQ(store->getIntegerForKey("coins", 0), 120);
    const auto stored = defaults().objectForKey("coins");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isInteger());
    EXPECT_EQ(stored->integerValue(), 120);
    endTurn();
    const std::string left = legacy();
    EXPECT_EQ(left.find("coins"), std::string::npos) << left;
    EXPECT_NE(left.find("<sound>true</sound>"), std::string::npos) << left;
    EXPECT_EQ(UserDefaults(storePath).integerForKey("coins"), 120);  // saved before the element went

    EXPECT_EQ(store->getIntegerForKey("coins", 0), 120);
    EXPECT_EQ(legacy(), left);
}

// The file goes as soon as its last element has left it, whichever key is asked for next.
TEST_F(UserDefaultTest, TheLastKeyTakesTheFileAwayOnceTheStoreHasSavedIt) {
    writeLegacy("<lastOne>true</lastOne>");
    EXPECT_TRUE(store->getBoolForKey("lastOne", false));
    ASSERT_TRUE(legacyExists());  // until the store has saved the value
    endTurn();
    EXPECT_FALSE(legacyExists());
    EXPECT_TRUE(UserDefaults(storePath).boolForKey("lastOne"));
    EXPECT_TRUE(store->getBoolForKey("lastOne", false));

    // Set rather than read, and an element dropped at once (no text) as the last one.
    writeLegacy("<lastSet>1</lastSet><lastHollow/>");
    store->setIntegerForKey("lastSet", 5);
    endTurn();
    ASSERT_TRUE(legacyExists());
    EXPECT_EQ(legacy().find("lastSet"), std::string::npos);
    EXPECT_EQ(store->getIntegerForKey("lastHollow", 2), 2);
    EXPECT_FALSE(legacyExists());
}

TEST_F(UserDefaultTest, LegacyTextIsConvertedByTheKindAskedFor) {
    writeLegacy(
        "<upper>TRUE</upper><yes>true</yes><int> 42</int><intTail>-7x</intTail><float>1.5</float>"
        "<double>2.25</double><text>a &lt;b&gt; &amp; c</text><spaced>  two  spaces </spaced>"
        "<blob>AAEC/w==</blob>");
    EXPECT_FALSE(store->getBoolForKey("upper", true));
    EXPECT_TRUE(defaults().objectForKey("upper")->isBoolean());
    EXPECT_FALSE(defaults().boolForKey("upper"));
    EXPECT_TRUE(store->getBoolForKey("yes", false));
    EXPECT_EQ(store->getIntegerForKey("int", 0), 42);
    EXPECT_EQ(store->getIntegerForKey("intTail", 0), -7);
    EXPECT_EQ(store->getFloatForKey("float", 0), 1.5f);
    EXPECT_EQ(defaults().objectForKey("float")->type(), ember::host::PlistObject::Type::Real32);
    EXPECT_EQ(store->getDoubleForKey("double", 0), 2.25);
    EXPECT_EQ(defaults().objectForKey("double")->type(), ember::host::PlistObject::Type::Real64);
    EXPECT_EQ(store->getStringForKey("text", ""), "a <b> & c");
    EXPECT_EQ(store->getStringForKey("spaced", ""), "  two  spaces ");
    const ember::Data blob = store->getDataForKey("blob", ember::Data::Null);
    ASSERT_EQ(blob.getSize(), 4);
    EXPECT_EQ(std::memcmp(blob.getBytes(), "\x00\x01\x02\xFF", 4), 0);
    EXPECT_TRUE(defaults().dataForKey("blob").has_value());

    // Every element has moved once the turn's write saved the values.
    endTurn();
    const std::string left = legacy();
    for (const char* key : {"upper", "yes", "int", "float", "double", "text", "spaced", "blob"}) {
        EXPECT_EQ(left.find(std::string("<") + key), std::string::npos) << key;
    }
}

TEST_F(UserDefaultTest, DataThatIsNotBase64StaysInTheFile) {
    writeLegacy("<badBlob>!!!!</badBlob>");
    ember::Data fallback;
    fallback.copy(reinterpret_cast<const unsigned char*>("d"), 1);
    const ember::Data got = store->getDataForKey("badBlob", fallback);
    ASSERT_EQ(got.getSize(), 1);
    EXPECT_EQ(got.getBytes()[0], 'd');
    EXPECT_NE(legacy().find("<badBlob>!!!!</badBlob>"), std::string::npos);
    EXPECT_FALSE(defaults().objectForKey("badBlob").has_value());
}

TEST_F(UserDefaultTest, AnElementWithoutTextIsDroppedAndTheStoreAnswers) {
    writeLegacy("<hollow/><kept>1</kept>");
    EXPECT_EQ(store->getIntegerForKey("hollow", 3), 3);
    EXPECT_EQ(legacy().find("hollow"), std::string::npos);
    EXPECT_NE(legacy().find("kept"), std::string::npos);
}

TEST_F(UserDefaultTest, SettingAKeyRemovesItFromTheLegacyFile) {
    writeLegacy("<coinsSet>120</coinsSet><other>1</other>");
    store->setIntegerForKey("coinsSet", 200);
    endTurn();
    EXPECT_EQ(legacy().find("coinsSet"), std::string::npos);
    EXPECT_EQ(store->getIntegerForKey("coinsSet", 0), 200);
    // The element went only once the new value was on the disk: a kill now keeps 200.
    EXPECT_EQ(UserDefaults(storePath).integerForKey("coinsSet"), 200);
}

TEST_F(UserDefaultTest, MissingKeysGiveTheDefault) {
    EXPECT_EQ(store->getStringForKey("never", "fallback"), "fallback");
    EXPECT_EQ(store->getIntegerForKey("never"), 0);
    EXPECT_EQ(store->getIntegerForKey("never", 500), 500);
    EXPECT_FALSE(store->getBoolForKey("never"));
    EXPECT_TRUE(store->getBoolForKey("never", true));
    EXPECT_EQ(store->getFloatForKey("never"), 0.0f);
    EXPECT_EQ(store->getDoubleForKey("never", 2.5), 2.5);
    EXPECT_TRUE(store->getDataForKey("never").isNull());
    EXPECT_EQ(store->getStringForKey(nullptr, "null key"), "null key");
    store->setIntegerForKey(nullptr, 1);  // ignored
}

TEST_F(UserDefaultTest, StoresEveryKind) {
    store->setBoolForKey("kBool", true);
    store->setIntegerForKey("kInt", -30000);
    store->setFloatForKey("kFloat", 0.1f);
    store->setDoubleForKey("kDouble", 0.1);
    store->setStringForKey("kString", "h\xC3\xA9llo");
    ember::Data bytes;
    bytes.copy(reinterpret_cast<const unsigned char*>("\0\1"), 2);
    store->setDataForKey("kData", bytes);

    EXPECT_TRUE(store->getBoolForKey("kBool"));
    EXPECT_EQ(store->getIntegerForKey("kInt"), -30000);
    EXPECT_EQ(store->getFloatForKey("kFloat"), 0.1f);
    EXPECT_EQ(store->getDoubleForKey("kDouble"), 0.1);
    EXPECT_EQ(store->getStringForKey("kString"), "h\xC3\xA9llo");
    EXPECT_EQ(store->getStringForKey("kInt"), "-30000");  // numbers answer with their text
    const ember::Data back = store->getDataForKey("kData");
    ASSERT_EQ(back.getSize(), 2);
    EXPECT_EQ(std::memcmp(back.getBytes(), "\0\1", 2), 0);

    // On the disk once the run loop's turn ends, without a flush.
    EXPECT_FALSE(UserDefaults(storePath).objectForKey("kInt"));
    ember::host::RunLoop::main().endTurn();
    UserDefaults fromDisk(storePath);
    EXPECT_EQ(fromDisk.integerForKey("kInt"), -30000);
    EXPECT_EQ(fromDisk.stringForKey("kString"), std::string("h\xC3\xA9llo"));
}

TEST_F(UserDefaultTest, FlushAndTheStoresEndReachTheDiskAtOnce) {
    store->setIntegerForKey("flushed", 3);
    store->flush();
    EXPECT_EQ(UserDefaults(storePath).integerForKey("flushed"), 3);
    store->setIntegerForKey("atTheEnd", 4);
    UserDefault::destroyInstance();  // as the director's reset does
    EXPECT_EQ(UserDefaults(storePath).integerForKey("atTheEnd"), 4);
}

TEST_F(UserDefaultTest, DeletingAKeyReachesTheDiskAtOnce) {
    store->setIntegerForKey("temporary", 1);
    store->deleteValueForKey("temporary");
    EXPECT_EQ(store->getIntegerForKey("temporary", -1), -1);
    UserDefaults fromDisk(storePath);
    EXPECT_FALSE(fromDisk.objectForKey("temporary").has_value());
}

// A legacy file that gives no values is reported once and kept under a name that says so; every later
// call is answered by the store alone, without reading it again.
TEST_F(UserDefaultTest, DamagedLegacyFilesAreSetAsideOnceAndTheStoreAnswers) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "can not read xml file"},
        {"<?xml version=\"1.0\"?>\n", "read root node error"},
        {"   \n", "read root node error"},
        {"<root><damaged>1</damaged>", "can not parse xml file"},
        {"<root><damaged>1</wrong></root>", "can not parse xml file"},
    };
    const std::string aside = legacyPath + ".corrupt";
    defaults().setIntegerForKey("damaged", 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ::unlink(aside.c_str());
        writeFile(legacyPath, c.text);
        LogCapture log;
        EXPECT_EQ(store->getIntegerForKey("damaged", 4), 8);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first().rfind(c.message, 0), 0u) << log.first();
        EXPECT_NE(log.first().find("set aside as " + aside), std::string::npos) << log.first();
        EXPECT_FALSE(legacyExists());
        bool kept = false;
        EXPECT_EQ(readFile(aside, &kept), c.text);
        EXPECT_TRUE(kept);
        for (int i = 0; i < 3; ++i) {
            store->setIntegerForKey("damagedToo", i);
            EXPECT_EQ(store->getIntegerForKey("damagedToo", -1), i);
            EXPECT_EQ(store->getIntegerForKey("damaged", 4), 8);
        }
        EXPECT_EQ(log.count(), 1u);
    }

    // An earlier damaged file is not overwritten.
    writeFile(legacyPath, "<second");
    LogCapture log;
    EXPECT_EQ(store->getIntegerForKey("damaged", 4), 8);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("set aside as " + aside + ".1"), std::string::npos) << log.first();
    EXPECT_EQ(readFile(aside + ".1"), "<second");
    EXPECT_EQ(readFile(aside), cases[4].text);
    ::unlink(aside.c_str());
    ::unlink((aside + ".1").c_str());
}

// A named pipe at the legacy file's path is set aside as a folder there is, with one line and without
// waiting for a writer; the store answers.
TEST_F(UserDefaultTest, ANamedPipeAtTheLegacyPathIsSetAsideAsAFolderIs) {
    const std::string aside = legacyPath + ".corrupt";
    defaults().setIntegerForKey("piped", 8);
    ASSERT_EQ(::mkdir(legacyPath.c_str(), 0755), 0);
    {
        LogCapture log;
        EXPECT_EQ(store->getIntegerForKey("piped", 4), 8);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first(), "can not read xml file " + legacyPath + "; set aside as " + aside +
                                   ", the user defaults answer");
    }
    struct stat st;
    EXPECT_TRUE(::stat(aside.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    ASSERT_EQ(::rmdir(aside.c_str()), 0);

    const ember::test::NamedPipe pipe(legacyPath);
    ASSERT_TRUE(pipe.made());
    LogCapture log;
    int value = 0;
    EXPECT_TRUE(pipe.finishesWithin([&] { value = store->getIntegerForKey("piped", 4); }));
    EXPECT_EQ(value, 8);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first(), "can not read xml file " + legacyPath + "; set aside as " + aside +
                               ", the user defaults answer");
    EXPECT_TRUE(::lstat(aside.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_FALSE(legacyExists());
    EXPECT_EQ(store->getIntegerForKey("piped", 4), 8);
    EXPECT_EQ(log.count(), 1u);
    ::unlink(aside.c_str());
}

// File utilities that can neither rename nor remove a file, as in a folder whose entries the process
// may not change.
class UnrenamingFileUtils : public ember::FileUtilsApple {
public:
    static void install() {
        ember::FileUtils::destroyInstance();
        auto* files = new UnrenamingFileUtils();
        files->init();
        s_sharedFileUtils = files;
    }
    bool renameFile(const std::string&, const std::string&) override { return false; }
    bool removeFile(const std::string&) override { return false; }
};

TEST_F(UserDefaultTest, ADamagedLegacyFileThatCannotBeSetAsideIsReportedOnceAndLeftUnread) {
    const std::string damaged = "<root><gift>1</gift>";
    writeFile(legacyPath, damaged);
    UnrenamingFileUtils::install();
    LogCapture log;
    for (int i = 0; i < 4; ++i) {
        store->setIntegerForKey("gift", 10 + i);
        EXPECT_EQ(store->getIntegerForKey("gift", 0), 10 + i);
    }
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first().rfind("can not parse xml file " + legacyPath, 0), 0u) << log.first();
    EXPECT_NE(log.first().find("cannot be set aside"), std::string::npos) << log.first();
    EXPECT_EQ(legacy(), damaged);
}

TEST_F(UserDefaultTest, AnEmptiedLegacyFileThatCannotBeRemovedIsEmptiedAndReportedOnce) {
    writeLegacy("<final>6</final>");
    UnrenamingFileUtils::install();
    LogCapture log;
    EXPECT_EQ(store->getIntegerForKey("final", 0), 6);
    endTurn();
    // What stays holds no value any more.
    ASSERT_TRUE(legacyExists());
    EXPECT_EQ(legacy().find("final"), std::string::npos) << legacy();
    EXPECT_EQ(log.count(), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store->getIntegerForKey("afterFinal", 1), 1);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.first(), "can not remove the emptied xml file " + legacyPath + "; it is not read again");
}

// File utilities whose writes all fail, as on a full or read-only disk.
class ReadOnlyFileUtils : public ember::FileUtilsApple {
public:
    static void install() {
        ember::FileUtils::destroyInstance();
        auto* files = new ReadOnlyFileUtils();
        files->init();
        s_sharedFileUtils = files;
    }
    bool writeStringToFile(const std::string&, const std::string&) override { return false; }
    bool writeDataToFile(const ember::Data&, const std::string&) override { return false; }
};

TEST_F(UserDefaultTest, LegacyValuesThatCannotBeRemovedNeverOverwriteNewerOnes) {
    writeLegacy("<gold>120</gold><silver>7</silver>");
    const std::string original = legacy();
    ReadOnlyFileUtils::install();
    LogCapture log;

    EXPECT_EQ(store->getIntegerForKey("gold", 0), 120);
    endTurn();
    EXPECT_GE(log.count(), 1u);  // the failed save is logged
    store->setIntegerForKey("gold", 200);
    EXPECT_EQ(store->getIntegerForKey("gold", 0), 200);
    store->deleteValueForKey("gold");
    EXPECT_EQ(store->getIntegerForKey("gold", 5), 5);

    store->setIntegerForKey("silver", 9);
    EXPECT_EQ(store->getIntegerForKey("silver", 0), 9);
    store->deleteValueForKey("silver");
    EXPECT_EQ(store->getIntegerForKey("silver", 5), 5);

    EXPECT_EQ(legacy(), original);  // nothing could be saved
}

// The preferences folder turned into a plain file while it lives, so the store can save nothing (as
// on a read-only folder, but also for root).
class UnsavableStore {
public:
    UnsavableStore() : _folder(ember::host::preferencesFolder()) {
        _folder.pop_back();  // the trailing slash
        const std::string store = _folder + "/" + ember::host::applicationName() + ".plist";
        ::unlink(store.c_str());
        EXPECT_EQ(::rmdir(_folder.c_str()), 0) << _folder;
        writeFile(_folder, "not a folder");
        UserDefaults::resetStandardUserDefaults();
    }
    ~UnsavableStore() {
        ::unlink(_folder.c_str());
        ember::host::preferencesFolder();  // made again
        UserDefaults::resetStandardUserDefaults();
    }

private:
    std::string _folder;
};

TEST_F(UserDefaultTest, ALegacyValueStaysInTheFileUntilTheStoreHasSavedIt) {
    writeLegacy("<copper>120</copper><tin>5</tin><zinc>8</zinc>");
    {
        UnsavableStore unsavable;
        LogCapture log;
        // The store's own failures are logged too; these are the lines about the legacy file.
        auto kept = [&log] {
            std::vector<std::string> lines;
            for (const std::string& line : log.all()) {
                if (line.rfind("UserDefault::keepLegacyElement: ", 0) == 0) lines.push_back(line);
            }
            return lines;
        };
        EXPECT_EQ(store->getIntegerForKey("copper", 0), 120);
        endTurn();
        ASSERT_EQ(kept().size(), 1u);
        EXPECT_NE(kept()[0].find("\"copper\""), std::string::npos) << kept()[0];
        // Set while the store cannot save: the legacy value is all a later run would have.
        store->setIntegerForKey("tin", 6);
        endTurn();
        EXPECT_EQ(store->getIntegerForKey("tin", 0), 6);
        EXPECT_EQ(store->getIntegerForKey("copper", 0), 120);
        EXPECT_EQ(kept().size(), 2u);
        EXPECT_NE(legacy().find("<copper>120</copper>"), std::string::npos) << legacy();
        EXPECT_NE(legacy().find("<tin>5</tin>"), std::string::npos) << legacy();
    }
    // Once the store saves again, the legacy element goes.
    store->setIntegerForKey("zinc", 9);
    endTurn();
    EXPECT_EQ(legacy().find("zinc"), std::string::npos) << legacy();
    EXPECT_EQ(defaults().objectForKey("zinc")->integerValue(), 9);
}

// Legacy keys read and changed in one turn, as the daily gift changes its own, are written together
// at the turn's end and not before; only then do their elements leave the legacy file. When that write
// fails, the elements stay for a later run.
TEST_F(UserDefaultTest, LegacyKeysChangedInOneTurnLeaveTheFileOnlyOnceTheTurnsWriteHasSavedThem) {
    const struct {
        const char* prefix;
        bool saves;
    } cases[] = {{"saved", true}, {"unsaved", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string coins = std::string(c.prefix) + "Coins", items = std::string(c.prefix) + "Items",
                          pet = std::string(c.prefix) + "Pet", day = std::string(c.prefix) + "Day",
                          other = std::string(c.prefix) + "Other";
        writeLegacy("<" + coins + ">5000</" + coins + "><" + items + ">2</" + items + "><" + pet + ">true</" + pet +
                    "><" + day + ">1</" + day + "><" + other + ">7</" + other + ">");
        const std::string original = legacy();
        std::optional<UnsavableStore> unsavable;
        if (!c.saves) unsavable.emplace();
        LogCapture log;
        const uint64_t writes = defaults().writeCount();

        store->setIntegerForKey(coins.c_str(), store->getIntegerForKey(coins.c_str(), 0) + 80000);
        store->setIntegerForKey(items.c_str(), store->getIntegerForKey(items.c_str(), 0) + 5);
        EXPECT_TRUE(store->getBoolForKey(pet.c_str(), false));
        store->setIntegerForKey(day.c_str(), 300);
        EXPECT_EQ(store->getIntegerForKey(coins.c_str(), 0), 85000);  // a read sees the write at once
        EXPECT_EQ(store->getIntegerForKey(items.c_str(), 0), 7);
        EXPECT_EQ(defaults().writeCount(), writes) << "a write in the middle of the turn";
        EXPECT_EQ(legacy(), original);
        EXPECT_FALSE(UserDefaults(storePath).objectForKey(coins).has_value());

        endTurn();
        EXPECT_EQ(defaults().writeCount(), writes + 1);
        EXPECT_EQ(store->getIntegerForKey(coins.c_str(), 0), 85000);
        EXPECT_EQ(store->getIntegerForKey(day.c_str(), 0), 300);
        if (c.saves) {
            UserDefaults fromDisk(storePath);
            EXPECT_EQ(fromDisk.integerForKey(coins), 85000);
            EXPECT_EQ(fromDisk.integerForKey(items), 7);
            EXPECT_TRUE(fromDisk.boolForKey(pet));
            EXPECT_EQ(fromDisk.integerForKey(day), 300);
            const std::string left = legacy();
            for (const std::string& key : {coins, items, pet, day}) {
                EXPECT_EQ(left.find("<" + key + ">"), std::string::npos) << left;
            }
            EXPECT_NE(left.find("<" + other + ">7</" + other + ">"), std::string::npos) << left;
        } else {
            EXPECT_EQ(legacy(), original);  // all a later run has of these keys
            size_t kept = 0;
            for (const std::string& line : log.all()) {
                if (line.rfind("UserDefault::keepLegacyElement: ", 0) == 0) ++kept;
            }
            EXPECT_EQ(kept, 4u);
        }
    }
}

TEST_F(UserDefaultTest, ALeftoverLegacyElementLosesToTheStoredValue) {
    // A key in both places means an earlier run could not save the legacy file after moving the key.
    defaults().setIntegerForKey("gems", 9);
    writeLegacy("<gems>3</gems><rubies>4</rubies>");
    EXPECT_EQ(store->getIntegerForKey("gems", 0), 9);
    EXPECT_EQ(legacy().find("gems"), std::string::npos);
    EXPECT_NE(legacy().find("rubies"), std::string::npos);
}

// Runs the store-checking program on the data folder (a launch of the game); its exit status, with
// what it printed in `output`.
int runCheck(const TempDir& data, const char* mode, std::string& output) {
    const ember::test::ToolResult result =
        ember::test::runTool(EMBER_USERDEFAULT_CHECK, {"--data=" + data.path(), mode});
    output += result.output;
    return result.status;
}

// A data folder whose legacy file holds 120 under "legacyCoins".
void writeLegacyCoins(const TempDir& data) {
    ASSERT_EQ(::mkdir(data.file("Caches").c_str(), 0755), 0);
    writeFile(data.file("Caches/UserDefault.xml"), legacyDocument("<legacyCoins>120</legacyCoins>"));
}

TEST(UserDefaultProcessTest, ValuesWrittenByOneLaunchAreReadByTheNext) {
    TempDir data;
    writeLegacyCoins(data);

    auto run = [&](const char* mode, std::string& output) { return runCheck(data, mode, output); };

    std::string first;
    ASSERT_EQ(run("write", first), 0) << first;
    EXPECT_NE(first.find("legacyCoins 120"), std::string::npos) << first;

    // The emptied legacy file went with the first launch's save.
    bool exists = true;
    readFile(data.file("Caches/UserDefault.xml"), &exists);
    EXPECT_FALSE(exists);

    std::string second;
    EXPECT_EQ(run("read", second), 0) << second;
    EXPECT_NE(second.find("OK"), std::string::npos) << second;
}

TEST(UserDefaultProcessTest, ALegacyValueReadWhileTheStoreCannotSaveIsThereForTheNextLaunch) {
    TempDir data;
    writeLegacyCoins(data);
    writeFile(data.file("Preferences"), "not a folder");  // the store can save nothing

    auto run = [&](const char* mode, std::string& output) { return runCheck(data, mode, output); };

    std::string first;
    ASSERT_EQ(run("write", first), 0) << first;
    EXPECT_NE(first.find("legacyCoins 120"), std::string::npos) << first;

    // The folder can be written again: the next launch still finds the value and moves it.
    ASSERT_EQ(::unlink(data.file("Preferences").c_str()), 0);
    std::string second;
    ASSERT_EQ(run("write", second), 0) << second;
    EXPECT_NE(second.find("legacyCoins 120"), std::string::npos) << second;
    std::string third;
    EXPECT_EQ(run("read", third), 0) << third;
    EXPECT_NE(third.find("OK"), std::string::npos) << third;
}

}  // namespace

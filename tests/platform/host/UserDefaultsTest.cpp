/*
 * Checks a store of typed values held in memory and written to a property list file. Getters see a
 * change at once; the disk gets it at the end of the main run loop's turn, on synchronize, on the
 * background and quit notifications, or when the store is destroyed. The tests end turns by hand
 * and read the file back through a second store or the property list reader, so memory cannot hide
 * a missing write. Others put damaged files, folders or pipes in the store's way, kill a writing
 * process or write from several threads.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ember/platform/host/ApplicationNotifications.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/NotificationCenter.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"
#include "tests/platform/host/HostTestSupport.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRunner.h"

namespace host = ember::host;
using host::PlistObject;
using host::UserDefaults;

namespace {

// Gives the raw bytes without parsing, so damaged files can be compared as they are.
std::string fileContent(const std::string& path) {
    std::vector<uint8_t> bytes;
    host::FileManager::defaultManager().contentsAtPath(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the check program with the data folder and arguments; returns its exit status.
int runCheck(const std::string& data, const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<std::string> arguments{"--data=" + data};
    arguments.insert(arguments.end(), args.begin(), args.end());
    const ember::test::ToolResult result = ember::test::runTool(EMBER_DEFAULTS_CHECK, arguments);
    if (output) *output = result.output;
    return result.status;
}

// The end of the main run loop's turn, where the stores write what the turn changed.
void endTurn() {
    host::RunLoop::main().endTurn();
}

}  // namespace

TEST(UserDefaultsTest, TypedValuesReadBackAsStored) {
    ember::test::TempDir dir;
    UserDefaults d(dir.file("prefs.plist"));
    // A missing key gives false or 0 from the boolean and integer getters, the same as a stored
    // false or 0; objectForKey tells the two apart.
    EXPECT_FALSE(d.objectForKey("none"));
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);
    EXPECT_FALSE(d.stringForKey("none"));
    EXPECT_FALSE(d.dataForKey("none"));

    EXPECT_TRUE(d.setBoolForKey("b", true));
    EXPECT_TRUE(d.setIntegerForKey("i", -5));
    EXPECT_TRUE(d.setFloatForKey("f", 0.1f));
    EXPECT_TRUE(d.setDoubleForKey("d", 0.1));
    EXPECT_TRUE(d.setStringForKey("s", "text"));
    // The length is passed because the data starts with a zero byte, which would end it if it were
    // taken as a C string.
    EXPECT_TRUE(d.setDataForKey("data", "\x00\x01", 2));
    EXPECT_EQ(d.objectForKey("b")->type(), PlistObject::Type::Boolean);
    EXPECT_EQ(d.objectForKey("i")->type(), PlistObject::Type::Integer);
    EXPECT_EQ(d.objectForKey("f")->type(), PlistObject::Type::Real32);
    EXPECT_EQ(d.objectForKey("d")->type(), PlistObject::Type::Real64);
    EXPECT_TRUE(d.boolForKey("b"));
    EXPECT_EQ(d.integerForKey("i"), -5);
    EXPECT_EQ(d.floatForKey("f"), 0.1f);
    EXPECT_EQ(d.doubleForKey("d"), 0.1);
    EXPECT_EQ(d.stringForKey("s"), "text");
    EXPECT_EQ(d.dataForKey("data"), (PlistObject::Bytes{0, 1}));

    // Numbers answer the string getter with their text; data answers nothing but the data getter.
    EXPECT_EQ(d.stringForKey("i"), "-5");
    // The float is written in its own precision; widened to a double first, it would come out near
    // 0.10000000149.
    EXPECT_EQ(d.stringForKey("f"), "0.1");
    EXPECT_EQ(d.stringForKey("b"), "1");
    EXPECT_FALSE(d.stringForKey("data"));
    EXPECT_FALSE(d.dataForKey("s"));
    // The integer getter drops the fraction of 0.1 and gives 0, while the boolean getter sees a
    // number other than zero.
    EXPECT_EQ(d.integerForKey("d"), 0);
    EXPECT_TRUE(d.boolForKey("d"));

    // A fresh store on the same file: the values, with reals now read as doubles of the same value.
    ASSERT_TRUE(d.synchronize());
    UserDefaults again(dir.file("prefs.plist"));
    EXPECT_TRUE(again.boolForKey("b"));
    EXPECT_EQ(again.objectForKey("b")->type(), PlistObject::Type::Boolean);
    EXPECT_EQ(again.integerForKey("i"), -5);
    EXPECT_EQ(again.floatForKey("f"), 0.1f);
    EXPECT_EQ(again.doubleForKey("d"), 0.1);
    EXPECT_EQ(again.stringForKey("s"), "text");
    EXPECT_EQ(again.dataForKey("data"), (PlistObject::Bytes{0, 1}));
}

TEST(UserDefaultsTest, ChangesReachTheDiskTogetherAtTheEndOfTheTurn) {
    ember::test::TempDir dir;
    const std::string path = dir.file("prefs.plist");
    endTurn();  // whatever earlier tests left
    UserDefaults d(path);
    d.setIntegerForKey("coins", 30000);
    d.setBoolForKey("firstPlay", false);
    EXPECT_EQ(d.integerForKey("coins"), 30000);  // read at once, from memory
    EXPECT_FALSE(host::FileManager::defaultManager().fileExistsAtPath(path));
    endTurn();
    EXPECT_EQ(d.writeCount(), 1u);  // one write for the turn's changes
    auto onDisk = host::propertyListFromFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->find("coins")->integerValue(), 30000);
    EXPECT_FALSE(onDisk->find("firstPlay")->boolValue());

    // A turn without a change, or with a value set again as it stands, writes nothing.
    endTurn();
    d.setIntegerForKey("coins", 30000);
    endTurn();
    EXPECT_EQ(d.writeCount(), 1u);

    d.setObjectForKey("list", PlistObject::array({PlistObject::string("x")}));
    d.removeObjectForKey("coins");
    // The removal, too, is only in memory so far: the file still has the old key until the turn
    // ends.
    EXPECT_TRUE(host::propertyListFromFile(path)->find("coins"));
    endTurn();
    EXPECT_EQ(d.writeCount(), 2u);
    onDisk = host::propertyListFromFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->find("coins"), nullptr);
    EXPECT_EQ(*onDisk->find("list"), PlistObject::array({PlistObject::string("x")}));

    // synchronize writes at once; the end of the turn then has nothing left to write.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(d.writeCount(), 2u);
    d.setIntegerForKey("coins", 5);
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(d.writeCount(), 3u);
    EXPECT_EQ(host::propertyListFromFile(path)->find("coins")->integerValue(), 5);
    endTurn();
    EXPECT_EQ(d.writeCount(), 3u);
    EXPECT_TRUE(d.removeObjectForKey("never there"));
}

TEST(UserDefaultsTest, GoingToTheBackgroundQuittingAndTheStoresEndWriteAtOnce) {
    const struct {
        const char* what;
        void (*happen)(std::unique_ptr<UserDefaults>& store);
    } cases[] = {
        {"background",
         [](std::unique_ptr<UserDefaults>&) {
             host::NotificationCenter::defaultCenter().post(host::kApplicationDidEnterBackgroundNotification);
         }},
        {"quit",
         [](std::unique_ptr<UserDefaults>&) {
             host::NotificationCenter::defaultCenter().post(host::kApplicationWillTerminateNotification);
         }},
        {"the store's end", [](std::unique_ptr<UserDefaults>& store) { store.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ember::test::TempDir dir;
        const std::string path = dir.file("prefs.plist");
        auto store = std::make_unique<UserDefaults>(path);
        store->setIntegerForKey("moneyCount", 110000);
        store->setIntegerForKey("preDay", 42);
        ASSERT_FALSE(host::FileManager::defaultManager().fileExistsAtPath(path));
        c.happen(store);
        const auto onDisk = host::propertyListFromFile(path);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->find("moneyCount")->integerValue(), 110000);
        EXPECT_EQ(onDisk->find("preDay")->integerValue(), 42);
        if (store) {
            EXPECT_EQ(store->writeCount(), 1u);
        }
    }
    // The stores are gone by now, so the end of the turn must pass without reaching for any of
    // them.
    endTurn();
}

// What waits for the store's next write is told once, with no lock held, whether the write saved
// every change made before it asked: after the write, however it comes, or at once when nothing waits
// to be written or the store can never write.
TEST(UserDefaultsTest, WhatWaitsForTheNextWriteIsToldWhetherItSaved) {
    const struct {
        const char* what;
        bool blocked;  // the store's folder is a file: the write fails
        void (*write)(std::unique_ptr<UserDefaults>& store);
    } cases[] = {
        {"the end of the turn", false, [](std::unique_ptr<UserDefaults>&) { endTurn(); }},
        {"synchronize", false, [](std::unique_ptr<UserDefaults>& store) { store->synchronize(); }},
        {"background", false,
         [](std::unique_ptr<UserDefaults>&) {
             host::NotificationCenter::defaultCenter().post(host::kApplicationDidEnterBackgroundNotification);
         }},
        {"quit", false,
         [](std::unique_ptr<UserDefaults>&) {
             host::NotificationCenter::defaultCenter().post(host::kApplicationWillTerminateNotification);
         }},
        {"the store's end", false, [](std::unique_ptr<UserDefaults>& store) { store.reset(); }},
        {"a failed write", true, [](std::unique_ptr<UserDefaults>&) { endTurn(); }},
    };
    endTurn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ember::test::TempDir dir;
        // A path below a regular file cannot be created, so every write of this store fails.
        const std::string path =
            c.blocked ? dir.write("blocker", "a file where the store's folder should be") + "/prefs.plist"
                      : dir.file("prefs.plist");
        ember::test::LogCapture log;
        auto store = std::make_unique<UserDefaults>(path);
        std::vector<bool> told;
        UserDefaults* raw = store.get();
        store->performAfterNextSave([&](bool saved) {
            told.push_back(saved);
            EXPECT_EQ(raw->integerForKey("coins"), 0);  // the store is not locked
        });
        // No change is waiting, so the callback runs inside performAfterNextSave, before it
        // returns.
        EXPECT_EQ(told, std::vector<bool>{true}) << "nothing to write";

        told.clear();
        store->setIntegerForKey("coins", 7);
        // Asked for between two changes: the answer concerns coins, and gems, set later but before
        // the write, must not bring a second call.
        store->performAfterNextSave([&](bool saved) { told.push_back(saved); });
        store->setIntegerForKey("gems", 2);
        EXPECT_TRUE(told.empty());
        c.write(store);
        EXPECT_EQ(told, std::vector<bool>{!c.blocked});
        if (!c.blocked) {
            const auto onDisk = host::propertyListFromFile(path);
            ASSERT_TRUE(onDisk);
            EXPECT_EQ(onDisk->find("coins")->integerValue(), 7);
        }
        // A further turn and the store's end must not call back again. The reset also matters for
        // lifetime: told is declared after store and so is destroyed first, while a callback left
        // over would still refer to it.
        endTurn();
        store.reset();
        EXPECT_EQ(told.size(), 1u) << "told more than once";
    }

    ember::test::TempDir dir;
    ember::test::LogCapture log;
    UserDefaults never(dir.write(std::string(250, 'p'), "not a property list"));  // cannot be moved aside
    std::vector<bool> told;
    never.performAfterNextSave([&](bool saved) { told.push_back(saved); });
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST(UserDefaultsTest, RefusesAValueTooDeepToReadBack) {
    ember::test::TempDir dir;
    UserDefaults d(dir.file("prefs.plist"));
    PlistObject deep = PlistObject::array();
    // Each pass wraps one more array around the empty one, so deep ends up one level over the
    // limit: with a limit of 3 it would be 4 arrays inside each other.
    for (int i = 0; i < host::kMaxPropertyListDepth; ++i) deep = PlistObject::array({deep});
    ember::test::LogCapture log;
    EXPECT_FALSE(d.setObjectForKey("deep", deep));
    EXPECT_EQ(log.count(), 1u);
    EXPECT_FALSE(d.objectForKey("deep"));
    // Taking off the outermost array leaves exactly the limit, which is accepted and, as the fresh
    // store shows, can be read back.
    EXPECT_TRUE(d.setObjectForKey("fine", deep.arrayValue()[0]));
    ASSERT_TRUE(d.synchronize());
    EXPECT_TRUE(UserDefaults(dir.file("prefs.plist")).objectForKey("fine"));
}

TEST(UserDefaultsTest, AFailedWriteIsReportedAndRetried) {
    ember::test::TempDir dir;
    const std::string blocker = dir.write("blocker", "a file where the store's folder should be");
    endTurn();
    UserDefaults d(blocker + "/prefs.plist");
    ember::test::LogCapture log;
    EXPECT_TRUE(d.setIntegerForKey("coins", 7));  // taken; the disk is not tried yet
    EXPECT_EQ(log.count(), 0u);
    endTurn();
    EXPECT_GE(log.count(), 1u);
    EXPECT_EQ(d.integerForKey("coins"), 7);  // kept in memory
    // The failed write left the change waiting, so synchronize tries again and reports the
    // failure.
    EXPECT_FALSE(d.synchronize());
    // A turn without a change does not try again; one with a change does.
    const uint64_t writes = d.writeCount();
    endTurn();
    EXPECT_EQ(d.writeCount(), writes);
    d.setIntegerForKey("gems", 2);
    endTurn();
    EXPECT_EQ(d.writeCount(), writes + 1);

    // Once the folder can be made, the next synchronize writes every change.
    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(blocker + "/prefs.plist").integerForKey("coins"), 7);
}

TEST(UserDefaultsTest, ACorruptStoreIsMovedAsideNotOverwritten) {
    ember::test::TempDir dir;
    const std::string path = dir.file("prefs.plist");
    // The text stops inside the number, so a lenient reader could come up with 12; the store must
    // take none of it.
    const std::string garbage = "<plist><dict><key>coins</key><integer>12";
    dir.write("prefs.plist", garbage);
    {
        ember::test::LogCapture log;
        UserDefaults d(path);
        ASSERT_EQ(log.count(), 1u);
        EXPECT_NE(log.first().find(path), std::string::npos);
        EXPECT_NE(log.first().find("moved aside"), std::string::npos);
        EXPECT_FALSE(d.objectForKey("coins"));
        // Nothing is synchronized: the store's end at the closing brace writes this value, which
        // is read back below.
        EXPECT_TRUE(d.setIntegerForKey("coins", 1));
    }
    EXPECT_EQ(fileContent(path + ".corrupt"), garbage);
    EXPECT_EQ(UserDefaults(path).integerForKey("coins"), 1);

    // A second damaged file does not replace the first one kept aside.
    dir.write("prefs.plist", "<plist><array/></plist>");  // a root that is not a dictionary
    // The name ending in .corrupt is taken, so the next free one, .corrupt.1, is used.
    UserDefaults second(path);
    EXPECT_EQ(fileContent(path + ".corrupt"), garbage);
    EXPECT_EQ(fileContent(path + ".corrupt.1"), "<plist><array/></plist>");
}

// A named pipe at the store's path is moved aside as a folder there is, with one line and without
// waiting for a writer; the store starts empty and saves in its place.
TEST(UserDefaultsTest, ANamedPipeAtTheStoresPathIsMovedAsideAsAFolderIs) {
    ember::test::TempDir dir;
    const std::string path = dir.file("prefs.plist");
    // The opening is passed to run as a function, so the caller decides how it happens: directly
    // for the folder, under a time limit for the pipe.
    auto opensEmptyAndSaves = [&](const std::function<void(std::function<void()>)>& run, const std::string& aside) {
        ember::test::LogCapture log;
        std::unique_ptr<UserDefaults> d;
        run([&] { d = std::make_unique<UserDefaults>(path); });
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.first(), "User defaults " + path + ": not a regular file; moved aside to " + aside +
                                   ", starting empty");
        EXPECT_FALSE(d->objectForKey("coins"));
        EXPECT_TRUE(d->setIntegerForKey("coins", 2));
        EXPECT_TRUE(d->synchronize());
        EXPECT_EQ(UserDefaults(path).integerForKey("coins"), 2);
        // This frees the path for the next kind of obstacle. It must come after synchronize: with
        // no change waiting, d does not write the file again when it is destroyed.
        EXPECT_EQ(std::remove(path.c_str()), 0);
    };
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    opensEmptyAndSaves([](const std::function<void()>& open) { open(); }, path + ".corrupt");

    const ember::test::NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here, so a plain open would hang the test.
    opensEmptyAndSaves([&](const std::function<void()>& open) { EXPECT_TRUE(pipe.finishesWithin(open)); },
                       path + ".corrupt.1");
    struct stat st;
    EXPECT_TRUE(::stat((path + ".corrupt").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_TRUE(::lstat((path + ".corrupt.1").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(UserDefaultsTest, AStoreThatCannotBeMovedAsideIsNeverWritten) {
    ember::test::TempDir dir;
    // So long a name that "<name>.corrupt" is not a valid file name: the rename must fail.
    const std::string name(250, 'p');
    const std::string path = dir.write(name, "not a property list");
    ember::test::LogCapture log;
    UserDefaults d(path);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.first().find("will not be saved"), std::string::npos);
    // A change that could never be saved is refused outright, unlike in a failed write, where it
    // is kept for a retry.
    EXPECT_FALSE(d.setIntegerForKey("coins", 3));
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(fileContent(path), "not a property list");
}

TEST(UserDefaultsTest, TheStandardStoreLivesInThePreferencesFolder) {
    ember::test::TempDir data;
    host::setDataFolderOverride(data.path());
    // Drops a standard store that an earlier test may have made, so the next call builds one under
    // the new folder.
    UserDefaults::resetStandardUserDefaults();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(&d, &UserDefaults::standardUserDefaults());
    EXPECT_EQ(d.storePath(), data.path() + "/Preferences/ember.plist");
    d.setBoolForKey("firstPlay", false);
    endTurn();
    EXPECT_TRUE(
        host::FileManager::defaultManager().fileExistsAtPath(data.path() + "/Preferences/ember.plist"));
    UserDefaults::resetStandardUserDefaults();
    // objectForKey is used because the stored value is false, and boolForKey gives false for a
    // missing key too.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("firstPlay"));
    UserDefaults::resetStandardUserDefaults();
    host::setDataFolderOverride("");
}

TEST(UserDefaultsTest, ASecondProcessReadsWhatTheFirstWrote) {
    ember::test::TempDir data;
    std::string output;
    ASSERT_EQ(runCheck(data.path(), {"write"}), 0);
    EXPECT_TRUE(host::FileManager::defaultManager().fileExistsAtPath(data.file("Preferences/ember.plist")));
    EXPECT_EQ(runCheck(data.path(), {"read"}, &output), 0) << output;
    EXPECT_EQ(output, "OK\n");

    // A fresh folder holds nothing.
    ember::test::TempDir fresh;
    EXPECT_EQ(runCheck(fresh.path(), {"read"}, &output), 1);
}

TEST(UserDefaultsTest, AKillDuringWritesLosesNothing) {
    ember::test::TempDir data;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Built before the fork: between fork and exec the child of a process with threads may
        // call only async-signal-safe functions, which rules out allocating.
        const std::string option = "--data=" + data.path();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child's output goes into the pipe. If exec fails, _exit ends the child at once,
        // without running the parent's test code or exit handlers.
        if (child == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(EMBER_DEFAULTS_CHECK, EMBER_DEFAULTS_CHECK, option.c_str(), "count", "1000000", nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // Wait for a number of completed writes that differs from round to round, then kill.
        FILE* in = ::fdopen(fds[0], "r");
        // The parent has closed its write end, so fgets gives null if the child ends early, and
        // the loop stops instead of waiting for ever.
        long last = 0;
        char line[64];
        // The targets are 10, 17 and 24 for the three rounds.
        while (last < 10 + round * 7 && std::fgets(line, sizeof line, in))
            last = std::strtol(line, nullptr, 10);
        ::kill(child, SIGKILL);
        // waitpid returns only once the child is gone, so no write can still be under way when the
        // store is opened.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::fclose(in);
        ASSERT_GE(last, 10 + round * 7);

        ember::test::LogCapture log;
        UserDefaults d(data.file("Preferences/ember.plist"));
        EXPECT_EQ(log.count(), 0u);  // the file is whole
        // The child may have finished more writes after the last line read here, so the file may
        // be ahead of last but must not be behind it.
        EXPECT_GE(d.integerForKey("counter"), last);
    }
}

TEST(UserDefaultsThreadTest, ChangesFromSeveralThreadsAllReachTheFile) {
    ember::test::TempDir data;
    host::setDataFolderOverride(data.path());
    UserDefaults::resetStandardUserDefaults();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // The store was just reset, so the threads race to create it; all must get the same
            // one, or changes would be lost.
            UserDefaults& d = UserDefaults::standardUserDefaults();
            for (int i = 0; i < 10; ++i) {
                const std::string key = "t" + std::to_string(t) + "_" + std::to_string(i);
                // No two threads share a key, so every value can be checked: thread 2 stores 205
                // under t2_5.
                d.setIntegerForKey(key, t * 100 + i);
                EXPECT_EQ(d.integerForKey(key), t * 100 + i);
            }
        });
    }
    // The threads hold references to the standard store, so they must be finished before it is
    // reset.
    for (auto& thread : threads) thread.join();
    // Copied now, because after the reset and without the override the standard store would lie
    // elsewhere.
    const std::string path = UserDefaults::standardUserDefaults().storePath();
    // No turn has been ended and nothing synchronized, so by the time this returns all 40 values
    // must be in the file.
    UserDefaults::resetStandardUserDefaults();
    host::setDataFolderOverride("");

    UserDefaults reread(path);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(reread.integerForKey("t" + std::to_string(t) + "_" + std::to_string(i)), t * 100 + i);
        }
    }
}

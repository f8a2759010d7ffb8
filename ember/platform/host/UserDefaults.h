#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ember/platform/host/PlistObject.h"

namespace ember::host {

// A persistent typed key-value store for small settings.
//
// The store is one XML property list whose root dictionary holds the keys; the standard store is
// <preferencesFolder()><applicationName()>.plist (see StandardFolders.h). The file is read once, when
// the store is made. Changes are kept in memory (a read sees them at once) and the whole store is
// written, atomically (FileManager::writeAtomically), once at the end of each turn of the main run
// loop in which something changed (RunLoop::endTurn), so that the keys a turn changes together reach
// the disk together. It is also written by synchronize(), when the application goes to the background
// or is about to quit, and when the store is destroyed. A crash or kill at any moment leaves either
// the old or the new file complete; at most the changes of the turn under way are lost.
//
// A store file that cannot be parsed (or whose root is not a dictionary) is logged and renamed aside
// to "<file>.corrupt" (or "<file>.corrupt.N" when that exists), then the store starts empty. When it
// can be neither read nor moved aside, the store logs it and never writes, so the file is not lost.
//
// Numbers keep the kind they were stored as (Boolean, Integer, Real32, Real64) while the process
// runs. On disk both reals are XML reals, which read back as Real64; a float is written as the exact
// value of the float, so floatForKey after a restart gives the very float that was stored.
//
// For tests that stop a process in the middle of its saving: with EMBER_DEFAULTS_KILL_AT_WRITE=N in
// the environment, the process kills itself (SIGKILL) as the N-th write of a store file begins.
//
// All operations are safe from any thread.
class UserDefaults {
public:
    // The store of this application in the data folder; made on first use.
    static UserDefaults& standardUserDefaults();
    // Drops the standard store, so the next standardUserDefaults() reads the file again, from the
    // data folder in force then. References to the old store must no longer be used.
    static void resetStandardUserDefaults();

    // A store kept in the given file.
    explicit UserDefaults(std::string storePath);
    // Writes what has not reached the disk yet.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& storePath() const { return _path; }

    // A copy of the value under the key; none when absent.
    std::optional<PlistObject> objectForKey(const std::string& key) const;
    // The number views of PlistObject; false / 0 when the key is absent or holds no number or string.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // A string; a number answers with its decimal text. None when absent or of another type.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Data only; none otherwise.
    std::optional<PlistObject::Bytes> dataForKey(const std::string& key) const;

    // Each change is kept in memory and written at the end of the run loop's turn. The result tells
    // whether the store took it: false for a value nested too deep for a property list
    // (kMaxPropertyListDepth), which is refused (logged) and not stored, and for a store that can
    // never write (it keeps the change in memory). A failed write is logged and tried again at the end
    // of the next turn with a change, or by synchronize.
    bool setObjectForKey(const std::string& key, PlistObject value);
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int64_t value);
    bool setFloatForKey(const std::string& key, float value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);
    bool setDataForKey(const std::string& key, const void* bytes, size_t size);
    bool removeObjectForKey(const std::string& key);

    // Writes the store when a change has not reached the disk yet. True when the disk holds every change.
    bool synchronize();

    // Calls done(saved) once, after the store's next write (whichever of those above comes first),
    // with whether that write put every change on the disk. At once when no change waits to be written
    // (true) or the store can never write (false). `done` runs on the thread that writes, with no lock
    // of the store held.
    void performAfterNextSave(std::function<void(bool saved)> done);

    // How many times this store has written its file.
    uint64_t writeCount() const;

private:
    // What the run loop's end of a turn and the application's notifications reach the store through;
    // cut when the store goes.
    struct Link {
        std::mutex mutex;
        UserDefaults* store = nullptr;
    };

    using AfterSave = std::vector<std::function<void(bool saved)>>;

    void load();
    // After a change, under the lock: the store is to be written at the end of this turn.
    void changedLocked();
    // Writes the store; what waited for this write moves to `waiting`, to be told the result once
    // the lock is let go (callAfterSave).
    bool saveLocked(AfterSave& waiting);
    static void callAfterSave(AfterSave& waiting, bool saved);
    static void synchronizeLinked(const std::shared_ptr<Link>& link, bool endOfTurn);

    const std::string _path;
    mutable std::mutex _mutex;
    PlistObject _values;  // the root dictionary
    bool _dirty = false;
    bool _writable = true;
    bool _writeQueued = false;  // a write waits for the end of the turn
    uint64_t _writes = 0;
    AfterSave _afterSave;  // waits for the next write
    std::shared_ptr<Link> _link;
};

}  // namespace ember::host

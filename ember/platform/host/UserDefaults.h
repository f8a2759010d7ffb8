#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "ember/platform/host/PlistObject.h"

namespace ember::host {

// A persistent typed key-value store for small settings.
//
// The store is one XML property list whose root dictionary holds the keys; the standard store is
// <preferencesFolder()><applicationName()>.plist (see StandardFolders.h). The file is read once, when
// the store is made. Every change is written at once, atomically (FileManager::writeAtomically): no
// flush is needed, and a crash or kill at any moment leaves either the old or the new file complete.
//
// A store file that cannot be parsed (or whose root is not a dictionary) is logged and renamed aside
// to "<file>.corrupt" (or "<file>.corrupt.N" when that exists), then the store starts empty. When it
// can be neither read nor moved aside, the store logs it and never writes, so the file is not lost.
//
// Numbers keep the kind they were stored as (Boolean, Integer, Real32, Real64) while the process
// runs. On disk both reals are XML reals, which read back as Real64; a float is written as the exact
// value of the float, so floatForKey after a restart gives the very float that was stored.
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

    // Each change is written to the disk before it returns. The result tells whether that write
    // succeeded; the change is kept in memory either way and written again with the next change or
    // synchronize. A value nested too deep for a property list (kMaxPropertyListDepth) is refused
    // (logged, false) and not stored.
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

private:
    void load();
    bool saveLocked();

    const std::string _path;
    mutable std::mutex _mutex;
    PlistObject _values;  // the root dictionary
    bool _dirty = false;
    bool _writable = true;
};

}  // namespace ember::host

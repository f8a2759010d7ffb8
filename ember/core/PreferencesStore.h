#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ember {

// The platform's user defaults, as the user-preferences store (UserDefault) reads and writes them.
// The platform installs one (UserDefault::setPreferencesStore); without it nothing is stored, every
// read gives its default and no legacy file is migrated.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Whether the key holds a value of any kind.
    virtual bool hasValue(const std::string& key) const = 0;
    // The value read as the kind asked for; false, leaving *value alone, when the key is absent or
    // holds neither a number nor a string.
    virtual bool readBool(const std::string& key, bool* value) const = 0;
    virtual bool readInteger(const std::string& key, int* value) const = 0;
    virtual bool readFloat(const std::string& key, float* value) const = 0;
    virtual bool readDouble(const std::string& key, double* value) const = 0;
    // A string, or a number's decimal text; false when the key is absent or holds another kind.
    virtual bool readString(const std::string& key, std::string* value) const = 0;
    // Bytes only; false otherwise.
    virtual bool readData(const std::string& key, std::vector<unsigned char>* value) const = 0;

    // Each tells whether the store took the change; it reaches the disk later, together with the other
    // changes of the same turn of the main loop (or at synchronize). A store that can never save
    // answers false and keeps the change in memory.
    virtual bool writeBool(const std::string& key, bool value) = 0;
    virtual bool writeInteger(const std::string& key, int value) = 0;
    virtual bool writeFloat(const std::string& key, float value) = 0;
    virtual bool writeDouble(const std::string& key, double value) = 0;
    virtual bool writeString(const std::string& key, const std::string& value) = 0;
    virtual bool writeData(const std::string& key, const void* bytes, size_t size) = 0;
    virtual bool remove(const std::string& key) = 0;
    // Writes what has not reached the disk yet; true when the disk holds every change.
    virtual bool synchronize() = 0;
    // Calls `done` once, after the store's next write (at the end of the turn, or an earlier
    // synchronize, background, quit or end of the store), with whether the disk then holds every
    // change taken before this call. At once when nothing waits to be written (true) or the store can
    // never save (false).
    virtual void performAfterNextSave(std::function<void(bool saved)> done) = 0;

    // The folder of the legacy file "UserDefault.xml" (the user's caches folder), with a trailing "/".
    virtual std::string cachesFolder() const = 0;
};

}  // namespace ember

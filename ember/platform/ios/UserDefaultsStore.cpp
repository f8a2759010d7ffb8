/*
 * Forwards preference reads and writes to the host's user defaults and keeps no state of its own.
 * A read returns whether a usable value was found and writes the output only then, so a default
 * the caller put there survives a miss. The numeric and bool reads share one filter that takes
 * numbers and strings, while text and data use the store's own typed lookups.
 */
#include "ember/platform/ios/UserDefaultsStore.h"

#include <optional>
#include <utility>

#include "ember/platform/host/PlistObject.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"

namespace ember {

namespace {

host::UserDefaults& defaults() {
    return host::UserDefaults::standardUserDefaults();
}

// The value under the key when it can be read as a number: a number or a string.
std::optional<host::PlistObject> numberOrString(const std::string& key) {
    std::optional<host::PlistObject> object = defaults().objectForKey(key);
    // An object of another kind, such as data, counts as absent, so the calling read leaves the
    // output alone and returns false.
    if (!object || !(object->isNumber() || object->isString())) return std::nullopt;
    return object;
}

}  // namespace

// True for an object of whatever kind, so a key can exist here and still fail readInteger.
bool UserDefaultsStore::hasValue(const std::string& key) const {
    return defaults().objectForKey(key).has_value();
}

bool UserDefaultsStore::readBool(const std::string& key, bool* value) const {
    const auto object = numberOrString(key);
    // The result tells only that a number or a string was there. A string goes through the
    // object's own conversion, and true is returned whatever that conversion gives.
    if (object) *value = object->boolValue();
    return object.has_value();
}

bool UserDefaultsStore::readInteger(const std::string& key, int* value) const {
    const auto object = numberOrString(key);
    if (object) *value = object->intValue();
    return object.has_value();
}

bool UserDefaultsStore::readFloat(const std::string& key, float* value) const {
    const auto object = numberOrString(key);
    if (object) *value = object->floatValue();
    return object.has_value();
}

bool UserDefaultsStore::readDouble(const std::string& key, double* value) const {
    const auto object = numberOrString(key);
    if (object) *value = object->doubleValue();
    return object.has_value();
}

// Which stored kinds count as text is decided by the store, not by numberOrString.
bool UserDefaultsStore::readString(const std::string& key, std::string* value) const {
    const auto text = defaults().stringForKey(key);
    if (text) *value = *text;
    return text.has_value();
}

bool UserDefaultsStore::readData(const std::string& key, std::vector<unsigned char>* value) const {
    const auto bytes = defaults().dataForKey(key);
    // Replaces the old contents. Stored data of zero length gives an empty vector and true, which
    // sets it apart from a missing key.
    if (bytes) value->assign(bytes->begin(), bytes->end());
    return bytes.has_value();
}

// Here and in the writes below, the setter matches the argument's type and the store's own answer
// is returned unchanged.
bool UserDefaultsStore::writeBool(const std::string& key, bool value) {
    return defaults().setBoolForKey(key, value);
}

bool UserDefaultsStore::writeInteger(const std::string& key, int value) {
    return defaults().setIntegerForKey(key, value);
}

bool UserDefaultsStore::writeFloat(const std::string& key, float value) {
    return defaults().setFloatForKey(key, value);
}

bool UserDefaultsStore::writeDouble(const std::string& key, double value) {
    return defaults().setDoubleForKey(key, value);
}

bool UserDefaultsStore::writeString(const std::string& key, const std::string& value) {
    return defaults().setStringForKey(key, value);
}

bool UserDefaultsStore::writeData(const std::string& key, const void* bytes, size_t size) {
    return defaults().setDataForKey(key, bytes, size);
}

bool UserDefaultsStore::remove(const std::string& key) {
    return defaults().removeObjectForKey(key);
}

bool UserDefaultsStore::synchronize() {
    return defaults().synchronize();
}

// The callback was taken by value, so moving it on avoids a second copy of what it captured.
void UserDefaultsStore::performAfterNextSave(std::function<void(bool saved)> done) {
    defaults().performAfterNextSave(std::move(done));
}

std::string UserDefaultsStore::cachesFolder() const {
    return host::cachesFolder();
}

}  // namespace ember

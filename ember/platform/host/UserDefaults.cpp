#include "ember/platform/host/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/StandardFolders.h"

namespace ember::host {

namespace {

struct Standard {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> instance;
};

Standard& standard() {
    static Standard s;
    return s;
}

std::string numberText(const PlistObject& o) {
    char buffer[64];
    std::to_chars_result r{};
    switch (o.type()) {
        case PlistObject::Type::Boolean:
            return o.boolValue() ? "1" : "0";
        case PlistObject::Type::Integer:
            return std::to_string(o.integerValue());
        case PlistObject::Type::Real32:
            r = std::to_chars(buffer, buffer + sizeof buffer, o.floatValue());
            break;
        default:
            r = std::to_chars(buffer, buffer + sizeof buffer, o.doubleValue());
            break;
    }
    return std::string(buffer, r.ptr);
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    Standard& s = standard();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.instance)
        s.instance = std::make_unique<UserDefaults>(preferencesFolder() + applicationName() + ".plist");
    return *s.instance;
}

void UserDefaults::resetStandardUserDefaults() {
    Standard& s = standard();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.instance.reset();
}

UserDefaults::UserDefaults(std::string storePath) : _path(std::move(storePath)) {
    load();
}

void UserDefaults::load() {
    struct stat st;
    if (::stat(_path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;  // a first run

    std::vector<uint8_t> bytes;
    std::string reason;
    PlistObject root;
    if (FileManager::defaultManager().contentsAtPath(_path, bytes, &reason)) {
        if (decodePropertyList(bytes.data(), bytes.size(), root, &reason)) {
            if (root.isDictionary()) {
                _values = std::move(root);
                return;
            }
            reason = "the root is not a dictionary";
        }
    }

    // Keep the damaged file for inspection instead of overwriting it with an empty store.
    std::string aside = _path + ".corrupt";
    for (int n = 1; n < 1000 && FileManager::defaultManager().fileExistsAtPath(aside); ++n) {
        aside = _path + ".corrupt." + std::to_string(n);
    }
    if (std::rename(_path.c_str(), aside.c_str()) == 0) {
        log("User defaults %s: %s; moved aside to %s, starting empty", _path.c_str(), reason.c_str(),
                   aside.c_str());
    } else {
        log("User defaults %s: %s; cannot move it aside (%s), changes will not be saved",
                   _path.c_str(), reason.c_str(), std::strerror(errno));
        _writable = false;
    }
}

bool UserDefaults::saveLocked() {
    if (!_writable) return false;
    const size_t slash = _path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        FileManager::defaultManager().createDirectoryAtPath(_path.substr(0, slash));
    }
    _dirty = !writePropertyListToFile(_values, _path);
    return !_dirty;
}

std::optional<PlistObject> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    if (!value) return std::nullopt;
    return *value;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value && value->boolValue();
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->integerValue() : 0;
}

float UserDefaults::floatForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->floatValue() : 0.0f;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    return value ? value->doubleValue() : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    if (!value) return std::nullopt;
    if (value->isString()) return value->stringValue();
    if (value->isNumber()) return numberText(*value);
    return std::nullopt;
}

std::optional<PlistObject::Bytes> UserDefaults::dataForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* value = _values.find(key);
    if (!value || !value->isData()) return std::nullopt;
    return value->dataValue();
}

bool UserDefaults::setObjectForKey(const std::string& key, PlistObject value) {
    // The store holds the value one level below its root.
    if (!isWithinPropertyListDepth(PlistObject::array({value}))) {
        log("User defaults %s: refusing \"%s\", nested too deep to be stored", _path.c_str(),
                   key.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    const PlistObject* old = _values.find(key);
    if (old && *old == value && !_dirty) return _writable;  // nothing to write
    _values.set(key, std::move(value));
    _dirty = true;
    return saveLocked();
}

bool UserDefaults::setBoolForKey(const std::string& key, bool value) {
    return setObjectForKey(key, PlistObject::boolean(value));
}

bool UserDefaults::setIntegerForKey(const std::string& key, int64_t value) {
    return setObjectForKey(key, PlistObject::integer(value));
}

bool UserDefaults::setFloatForKey(const std::string& key, float value) {
    return setObjectForKey(key, PlistObject::real32(value));
}

bool UserDefaults::setDoubleForKey(const std::string& key, double value) {
    return setObjectForKey(key, PlistObject::real64(value));
}

bool UserDefaults::setStringForKey(const std::string& key, const std::string& value) {
    return setObjectForKey(key, PlistObject::string(value));
}

bool UserDefaults::setDataForKey(const std::string& key, const void* bytes, size_t size) {
    return setObjectForKey(key, PlistObject::data(bytes, size));
}

bool UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_values.remove(key) && !_dirty) return _writable;
    _dirty = true;
    return saveLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_dirty) return saveLocked();
    return _writable;
}

}  // namespace ember::host

/*
 * Finds files in the application bundle or at absolute paths, and converts property lists to
 * engine values and back. Reading goes from readPropertyList through a check of the root's type to
 * toValueMap or toValueVector, which recurse through toValue for nested containers. A
 * ValueConversion travels with that recursion to record integers that had to be narrowed, and is
 * reported once at the end. Writing runs the other way, through toPlistDictionary or toPlistArray
 * and toPlist. In both directions a value with no counterpart is dropped without failing the whole
 * conversion.
 */
#include "ember/platform/ios/FileUtilsApple.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/Log.h"
#include "ember/platform/host/Bundle.h"
#include "ember/platform/host/FileManager.h"
#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/StandardFolders.h"

namespace ember {

namespace {

using host::PlistObject;

host::FileManager& fileManager() {
    static host::FileManager& manager = host::FileManager::defaultManager();
    return manager;
}

// Property-list values to engine values. Data and dates have no engine form: false, nothing stored.
// Engine integers are 32-bit: a wider value takes the nearest one that fits, and the conversion
// counts it, with the place of the first, for one log line per property list.
struct ValueConversion {
    // The keys and indices from the root to the value being converted.
    struct Step {
        // Null for an array element, whose position is then in index; for a dictionary entry it
        // points at the key inside the dictionary being read, which must outlive the step.
        const std::string* key;
        size_t index;
    };
    std::vector<Step> path;
    size_t narrowed = 0;
    std::string firstPlace;
    std::string firstValue;

    // Must be called while path still leads to the value. Only the first call builds the texts;
    // later ones just raise the count. A path of key "items", index 2 and key "id" gives
    // "items/[2]/id".
    void narrowedHere(const PlistObject& object) {
        if (narrowed++ > 0) return;
        for (const Step& step : path) {
            if (!firstPlace.empty()) firstPlace += '/';
            firstPlace += step.key ? *step.key : "[" + std::to_string(step.index) + "]";
        }
        // An unsigned value is read through its own accessor, as it may not fit the signed one.
        firstValue = object.isUnsignedInteger() ? std::to_string(object.unsignedIntegerValue())
                                                : std::to_string(object.integerValue());
    }

    // One line when an integer was narrowed.
    void report(const char* function, const std::string& source) const {
        if (narrowed == 0) return;
        log("%s: property list %s: %zu integer%s outside the engine's 32-bit range take%s the nearest value "
            "that fits; the first, \"%s\", is %s",
            function, source.c_str(), narrowed, narrowed == 1 ? "" : "s", narrowed == 1 ? "s" : "",
            firstPlace.c_str(), firstValue.c_str());
    }
};

// Declared ahead because containers convert their members through it and it converts containers
// through them.
bool toValue(const PlistObject& object, Value& out, ValueConversion& conversion);

void toValueMap(const PlistObject::Dictionary& dict, ValueMap& out, ValueConversion& conversion) {
    out.reserve(dict.size());
    for (const auto& [key, object] : dict) {
        Value value;
        // Pushed before the conversion, so that a narrowing found at any depth below sees its
        // whole place, and popped whether or not the value could be converted, so that the next
        // entry starts from the same parent.
        conversion.path.push_back({&key, 0});
        if (toValue(object, value, conversion)) out.emplace(key, std::move(value));
        conversion.path.pop_back();
    }
}

// An element without an engine form leaves no gap: an integer 1, a date and an integer 3 become a
// vector of two, with 3 at index 1. Positions in the result can therefore differ from those in the
// file.
void toValueVector(const PlistObject::Array& array, ValueVector& out, ValueConversion& conversion) {
    out.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        Value value;
        // The index is that of the source array, so a reported place matches the file even after
        // elements were dropped.
        conversion.path.push_back({nullptr, i});
        if (toValue(array[i], value, conversion)) out.push_back(std::move(value));
        conversion.path.pop_back();
    }
}

int toEngineInteger(const PlistObject& object, ValueConversion& conversion) {
    // An integer marked unsigned is taken as too large without a comparison, and it always counts
    // as narrowed.
    if (object.isUnsignedInteger()) {
        conversion.narrowedHere(object);
        return INT32_MAX;
    }
    // Compared in 64 bits, before the cast could cut anything off: 3000000000 is counted and
    // becomes 2147483647, -3000000000 is counted and becomes -2147483648, and 2147483647 itself
    // passes uncounted.
    const int64_t v = object.integerValue();
    if (v < INT32_MIN || v > INT32_MAX) conversion.narrowedHere(object);
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The output is assigned only when the result is true. A container gives true even if some or all
// of its members were dropped, so it may arrive empty.
bool toValue(const PlistObject& object, Value& out, ValueConversion& conversion) {
    switch (object.type()) {
        case PlistObject::Type::String:
            out = Value(object.stringValue());
            return true;
        case PlistObject::Type::Boolean:
            out = Value(object.boolValue());
            return true;
        case PlistObject::Type::Real32:
            out = Value(object.floatValue());
            return true;
        case PlistObject::Type::Real64:
            out = Value(object.doubleValue());
            return true;
        case PlistObject::Type::Integer:
            out = Value(toEngineInteger(object, conversion));
            return true;
        case PlistObject::Type::Dictionary:
            // Turns the output into an empty map first, so that the members can be filled in place
            // through the reference instead of being copied in afterwards.
            out.reset(Value::Type::MAP);
            toValueMap(object.dictionaryValue(), out.asValueMap(), conversion);
            return true;
        case PlistObject::Type::Array:
            out.reset(Value::Type::VECTOR);
            toValueVector(object.arrayValue(), out.asValueVector(), conversion);
            return true;
        case PlistObject::Type::Data:
        case PlistObject::Type::Date:
            break;
    }
    return false;
}

// Engine values to property-list values. NONE, BYTE and int-keyed maps are left out: false.
bool toPlist(const Value& value, PlistObject& out);

// An entry that toPlist refuses loses its key as well, so reading the file back finds the key
// absent rather than holding an empty value.
PlistObject toPlistDictionary(const ValueMap& dict) {
    PlistObject result = PlistObject::dictionary();
    PlistObject::Dictionary& entries = result.mutableDictionary();
    for (const auto& [key, value] : dict) {
        PlistObject object;
        if (toPlist(value, object)) entries.emplace(key, std::move(object));
    }
    return result;
}

// Refused elements close up here too: a vector of 5, a NONE value and 7 is written as two
// elements. The reserved size is thus an upper bound.
PlistObject toPlistArray(const ValueVector& array) {
    PlistObject result = PlistObject::array();
    PlistObject::Array& elements = result.mutableArray();
    elements.reserve(array.size());
    for (const auto& value : array) {
        PlistObject object;
        if (toPlist(value, object)) elements.push_back(std::move(object));
    }
    return result;
}

// Each numeric type keeps its own width: FLOAT becomes a 32-bit real and DOUBLE a 64-bit one,
// which toValue maps back to the same engine types.
bool toPlist(const Value& value, PlistObject& out) {
    switch (value.getType()) {
        case Value::Type::FLOAT:
            out = PlistObject::real32(value.asFloat());
            return true;
        case Value::Type::DOUBLE:
            out = PlistObject::real64(value.asDouble());
            return true;
        case Value::Type::BOOLEAN:
            out = PlistObject::boolean(value.asBool());
            return true;
        case Value::Type::INTEGER:
            out = PlistObject::integer(value.asInt());
            return true;
        case Value::Type::STRING:
            out = PlistObject::string(value.asString());
            return true;
        case Value::Type::MAP:
            out = toPlistDictionary(value.asValueMap());
            return true;
        case Value::Type::VECTOR:
            out = toPlistArray(value.asValueVector());
            return true;
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            break;
    }
    return false;
}

}  // namespace

// Gives null instead of throwing when memory runs out.
FileUtils* FileUtilsApple::create() {
    return new (std::nothrow) FileUtilsApple();
}

// The main bundle is borrowed; the destructor does not free it.
FileUtilsApple::FileUtilsApple() : _bundle(&host::Bundle::mainBundle()) {}

FileUtilsApple::~FileUtilsApple() = default;

// A path set earlier wins over the Documents folder.
std::string FileUtilsApple::getWritablePath() const {
    if (!_writablePath.empty()) return _writablePath;
    return host::documentsFolder();
}

// An absolute path is asked of the file system, a relative one of the bundle, where a found
// resource shows as a non-empty path.
bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) return false;
    if (filePath[0] == '/') return fileManager().fileExistsAtPath(filePath);

    std::string path;
    std::string file = filePath;
    const size_t pos = filePath.find_last_of('/');
    if (pos != std::string::npos) {
        // The folder part keeps its slash: "images/ui/hero.png" splits into "images/ui/" and
        // "hero.png". A name without a slash is looked up with an empty folder.
        path = filePath.substr(0, pos + 1);
        file = filePath.substr(pos + 1);
    }
    return !_bundle->pathForResource(file, std::string(), path).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    if (!directory.empty() && directory[0] == '/') {
        // Joined without a separator, so an absolute directory must bring its own closing slash:
        // "/data/" and "a.png" give "/data/a.png". An empty result means that the file is not
        // there.
        const std::string fullPath = directory + filename;
        return fileManager().fileExistsAtPath(fullPath) ? fullPath : std::string();
    }
    return _bundle->pathForResource(filename, std::string(), directory);
}

bool FileUtilsApple::removeDirectory(const std::string& dirPath) {
    // A path with no closing slash, such as "cache", is refused before anything is removed.
    if (!dirPath.empty() && dirPath.back() != '/') return false;
    return fileManager().removeTreeAtPath(toNativePath(dirPath));
}

std::optional<PlistObject> FileUtilsApple::readPropertyList(const std::string& filename,
                                                            std::string* fullPath) {
    *fullPath = fullPathForFilename(filename);
    // The output path is already set at this point, empty for a missing file; callers use it to
    // name the file in their own log lines.
    if (fullPath->empty()) {
        if (isReportMissingFiles())
            log("FileUtilsApple::readPropertyList: property list %s: not found", filename.c_str());
        return std::nullopt;
    }
    return host::propertyListFromFile(toNativePath(*fullPath));
}

// A missing file, an unreadable list and a root of the wrong type all give an empty map, which a
// caller cannot tell from an empty dictionary.
ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    ValueMap result;
    std::string fullPath;
    const auto root = readPropertyList(filename, &fullPath);
    if (!root) return result;
    if (!root->isDictionary()) {
        log("FileUtilsApple::getValueMapFromFile: property list %s: the root is not a dictionary",
            fullPath.c_str());
        return result;
    }
    // A fresh record for each call keeps the count and the first place to this one property list.
    ValueConversion conversion;
    toValueMap(root->dictionaryValue(), result, conversion);
    conversion.report("FileUtilsApple::getValueMapFromFile", fullPath);
    return result;
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
    ValueMap result;
    // Checked before the cast below, which would turn a negative size into a huge unsigned one.
    if (!filedata || filesize <= 0) {
        log("FileUtilsApple::getValueMapFromData: property list <data>: empty");
        return result;
    }
    const auto root = host::propertyListFromData(filedata, static_cast<size_t>(filesize), "<data>");
    if (!root) return result;
    if (!root->isDictionary()) {
        log("FileUtilsApple::getValueMapFromData: property list <data>: the root is not a dictionary");
        return result;
    }
    ValueConversion conversion;
    toValueMap(root->dictionaryValue(), result, conversion);
    conversion.report("FileUtilsApple::getValueMapFromData", "<data>");
    return result;
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    ValueVector result;
    std::string fullPath;
    const auto root = readPropertyList(filename, &fullPath);
    if (!root) return result;
    // The root must be an array here; a dictionary root is logged and gives an empty vector.
    if (!root->isArray()) {
        log("FileUtilsApple::getValueVectorFromFile: property list %s: the root is not an array",
            fullPath.c_str());
        return result;
    }
    ValueConversion conversion;
    toValueVector(root->arrayValue(), result, conversion);
    conversion.report("FileUtilsApple::getValueVectorFromFile", fullPath);
    return result;
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

// The result tells of the write alone: values dropped by the conversion are neither logged nor
// reflected in it.
bool FileUtilsApple::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    return host::writePropertyListToFile(toPlistDictionary(dict), toNativePath(fullPath));
}

bool FileUtilsApple::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    return host::writePropertyListToFile(toPlistArray(vecData), toNativePath(fullPath));
}

}  // namespace ember

/*
 * Tells the two property-list forms apart by their opening bytes and hands the input to the
 * matching decoder. A file is loaded whole and then takes the same path as bytes already in
 * memory, so a failure is logged once, by the step that met it. Writing checks the nesting first
 * and builds the full text in memory before the file is touched.
 */
#include "ember/platform/host/PropertyList.h"

#include <cstring>
#include <vector>

#include "ember/platform/host/HostLog.h"
#include "ember/platform/host/FileManager.h"

namespace ember::host {

namespace {

// The depth test comes before the walk into children, so the recursion itself ends at depth 65
// however deep the tree goes.
bool withinDepth(const PlistObject& o, int depth) {
    if (depth > kMaxPropertyListDepth) return false;
    if (o.isArray()) {
        for (const auto& element : o.arrayValue()) {
            if (!withinDepth(element, depth + 1)) return false;
        }
    } else if (o.isDictionary()) {
        for (const auto& entry : o.dictionaryValue()) {
            if (!withinDepth(entry.second, depth + 1)) return false;
        }
    }
    return true;
}

}  // namespace

bool isWithinPropertyListDepth(const PlistObject& root) {
    return withinDepth(root, 0);
}

bool decodePropertyList(const void* bytes, size_t size, PlistObject& out, std::string* reason,
                        PlistFormat* format) {
    if (!bytes || size == 0) {
        if (reason) *reason = "empty";
        return false;
    }
    // Only the letters are compared, not the version digits, so a binary list of another version
    // gets the binary decoder's version error and not an XML one.
    if (size >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
        if (format) *format = PlistFormat::Binary;
        return decodeBinaryPropertyList(bytes, size, out, reason);
    }
    if (format) *format = PlistFormat::XML;
    return decodeXMLPropertyList(bytes, size, out, reason);
}

std::optional<PlistObject> propertyListFromData(const void* bytes, size_t size, const char* name) {
    PlistObject root;
    std::string reason;
    if (!decodePropertyList(bytes, size, root, &reason)) {
        log("Property list %s: %s", name ? name : "<data>", reason.c_str());
        return std::nullopt;
    }
    return root;
}

std::optional<PlistObject> propertyListFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!FileManager::defaultManager().contentsAtPath(path, bytes, &reason)) {
        log("Property list %s: %s", path.c_str(), reason.c_str());
        return std::nullopt;
    }
    return propertyListFromData(bytes.data(), bytes.size(), path.c_str());
}

bool writePropertyListToFile(const PlistObject& root, const std::string& path) {
    // Has to come before propertyListXML, whose recursion has no depth limit of its own.
    if (!isWithinPropertyListDepth(root)) {
        log("Cannot write %s: the property list is nested deeper than %d levels", path.c_str(),
                   kMaxPropertyListDepth);
        return false;
    }
    const std::string xml = propertyListXML(root);
    return FileManager::defaultManager().writeAtomically(path, xml.data(), xml.size());
}

}  // namespace ember::host

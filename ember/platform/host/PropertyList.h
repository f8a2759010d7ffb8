#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ember/platform/host/PlistObject.h"

namespace ember::host {

// Reading and writing property lists.
//
// Reading accepts both forms: XML (a <plist> document, or a bare value element) and the compact
// binary form ("bplist00"). XML reals read as Real64; the binary form keeps 4-byte reals as Real32
// and 8-byte reals as Real64. Strings come out as UTF-8. Writing produces the XML form.

enum class PlistFormat { XML, Binary };

// Deepest nesting the readers accept (the root is at depth 0, its elements at 1, ...). Real property
// lists stay far below it; deeper input is refused rather than risking the stack.
constexpr int kMaxPropertyListDepth = 64;

// Whether no value in the tree lies deeper than kMaxPropertyListDepth, so its written form reads back.
bool isWithinPropertyListDepth(const PlistObject& root);

// Silent decoders: true with the root in `out`, or false with the reason (when `reason` is given)
// and `out` unchanged. Never log.
bool decodePropertyList(const void* bytes, size_t size, PlistObject& out, std::string* reason = nullptr,
                        PlistFormat* format = nullptr);
bool decodeXMLPropertyList(const void* bytes, size_t size, PlistObject& out, std::string* reason = nullptr);
bool decodeBinaryPropertyList(const void* bytes, size_t size, PlistObject& out,
                              std::string* reason = nullptr);

// Logging readers: on failure, one log line "Property list <name>: <reason>" and no value.
std::optional<PlistObject> propertyListFromData(const void* bytes, size_t size, const char* name = "<data>");
std::optional<PlistObject> propertyListFromFile(const std::string& path);

// The XML form of `root` (UTF-8, tab-indented, dictionary keys sorted, ends with a line break).
// XML cannot hold a zero character: one inside a string or key is left out.
std::string propertyListXML(const PlistObject& root);

// Writes the XML form of `root` to `path` atomically (FileManager::writeAtomically). Returns whether
// the complete file is in place; a failure is logged. A tree nested deeper than the readers accept
// is refused (logged, false), since its file could not be read back.
bool writePropertyListToFile(const PlistObject& root, const std::string& path);

}  // namespace ember::host

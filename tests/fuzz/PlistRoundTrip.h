#pragma once

#include <string>

#include "ember/platform/host/PropertyList.h"

namespace ember::fuzz {

// Whatever was read must write, read back, and reach a fixed point: the second written form reads
// and writes to the same text again. (The first pass may normalise: dates to whole seconds, Real32
// to Real64, zero characters dropped.)
inline void checkRoundTrip(const host::PlistObject& root) {
    const std::string first = host::propertyListXML(root);
    host::PlistObject once, twice;
    if (!host::decodeXMLPropertyList(first.data(), first.size(), once)) __builtin_trap();
    const std::string second = host::propertyListXML(once);
    if (!host::decodeXMLPropertyList(second.data(), second.size(), twice)) __builtin_trap();
    if (host::propertyListXML(twice) != second) __builtin_trap();
}

}  // namespace ember::fuzz

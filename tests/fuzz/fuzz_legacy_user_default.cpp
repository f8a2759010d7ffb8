// The legacy preferences file: any bytes as "UserDefault.xml" in the caches folder of a fresh store,
// then the keys its elements name (and a few of the game's) are read as every kind and written
// through the engine's preferences, the turn ends, and a new store reads what was written. Whatever
// the file holds, a written value reads back, at once and after the save.
//
// The engine remembers for the process which legacy keys it has dealt with, so a key met in an
// earlier input is not migrated again; new names in an input are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ember/core/UserDefault.h"
#include "ember/platform/host/RunLoop.h"
#include "ember/platform/host/StandardFolders.h"
#include "ember/platform/host/UserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using ember::UserDefault;

// The element names of the text (up to 12), found as an XML reader would start them.
std::vector<std::string> elementNames(const std::string& text) {
    const auto nameStart = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    };
    const auto nameChar = [&](char c) { return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    std::vector<std::string> names;
    for (size_t at = text.find('<'); at != std::string::npos && names.size() < 12; at = text.find('<', at + 1)) {
        size_t end = at + 1;
        if (end >= text.size() || !nameStart(text[end])) continue;
        while (end < text.size() && nameChar(text[end])) ++end;
        std::string name = text.substr(at + 1, end - at - 1);
        if (name != "userDefaultRoot") names.push_back(std::move(name));
    }
    return names;
}

// A folder of this process for the data and caches folders, removed at exit.
const std::string& dataFolder() {
    // Never freed: the removal at exit runs after the statics have gone.
    static const std::string* folder = [] {
        auto* path = new std::string(std::string(ember::fuzz::scratchFolder()) + "-data");
        std::filesystem::create_directories(*path);
        std::atexit([] { std::filesystem::remove_all(dataFolder()); });
        ember::host::setDataFolderOverride(*path);
        return path;
    }();
    return *folder;
}

// A store with nothing in it, over the legacy file given.
UserDefault* freshStore(const uint8_t* data, size_t size) {
    dataFolder();
    UserDefault::destroyInstance();
    ember::host::UserDefaults::resetStandardUserDefaults();
    std::filesystem::remove_all(ember::host::preferencesFolder());
    std::filesystem::remove_all(ember::host::cachesFolder());
    const std::string legacy = ember::host::cachesFolder() + "UserDefault.xml";
    FILE* file = std::fopen(legacy.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return UserDefault::getInstance();
}

void endTurns() {
    for (int i = 0; i < 2; ++i) ember::host::RunLoop::main().endTurn();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<std::string> keys;
    std::set<std::string> seen;
    std::vector<std::string> names = elementNames(std::string(reinterpret_cast<const char*>(data), size));
    for (const char* key : {"moneyCount", "isFirstPlay", "preDay", "name"}) names.emplace_back(key);
    for (std::string& name : names) {
        if (seen.insert(name).second) keys.push_back(std::move(name));
    }

    UserDefault* store = freshStore(data, size);
    unsigned sum = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* key = keys[i].c_str();
        // Each key is first read as one kind, which migrates its legacy element when it has one.
        switch (i % 6) {
            case 0: sum += static_cast<unsigned>(store->getIntegerForKey(key, 3)); break;
            case 1: sum += store->getBoolForKey(key, true); break;
            case 2: sum += static_cast<unsigned>(store->getStringForKey(key, "x").size()); break;
            case 3: sum += static_cast<unsigned>(store->getFloatForKey(key, 0.5f) > 0); break;
            case 4: sum += static_cast<unsigned>(store->getDoubleForKey(key, 0.25) > 0); break;
            case 5: sum += static_cast<unsigned>(store->getDataForKey(key).getSize()); break;
        }
        // Every other key is written over: the value it reads then is the one written.
        if (i % 2 == 0) {
            store->setIntegerForKey(key, static_cast<int>(i) + 7);
            if (store->getIntegerForKey(key, -1) != static_cast<int>(i) + 7) __builtin_trap();
        }
    }
    ember::fuzz::sink = sum;
    endTurns();
    UserDefault::destroyInstance();
    ember::host::UserDefaults::resetStandardUserDefaults();

    // What was written was saved: a new store reads it back, whatever the legacy file still holds.
    store = UserDefault::getInstance();
    for (size_t i = 0; i < keys.size(); i += 2) {
        if (store->getIntegerForKey(keys[i].c_str(), -1) != static_cast<int>(i) + 7) __builtin_trap();
    }
    endTurns();
    return 0;
}

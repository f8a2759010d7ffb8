#include "ember/core/UserDefault.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ember/core/Base64.h"
#include "ember/core/CLocale.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"
#include "ember/core/PreferencesStore.h"

namespace ember {

UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::s_filePath;
bool UserDefault::s_isFilePathInitialized = false;

namespace {

const char kLegacyFileName[] = "UserDefault.xml";

// What answers while the platform has installed no store: nothing is held and nothing is saved.
class NoPreferencesStore : public PreferencesStore {
public:
    bool hasValue(const std::string&) const override { return false; }
    bool readBool(const std::string&, bool*) const override { return false; }
    bool readInteger(const std::string&, int*) const override { return false; }
    bool readFloat(const std::string&, float*) const override { return false; }
    bool readDouble(const std::string&, double*) const override { return false; }
    bool readString(const std::string&, std::string*) const override { return false; }
    bool readData(const std::string&, std::vector<unsigned char>*) const override { return false; }
    bool writeBool(const std::string&, bool) override { return false; }
    bool writeInteger(const std::string&, int) override { return false; }
    bool writeFloat(const std::string&, float) override { return false; }
    bool writeDouble(const std::string&, double) override { return false; }
    bool writeString(const std::string&, const std::string&) override { return false; }
    bool writeData(const std::string&, const void*, size_t) override { return false; }
    bool remove(const std::string&) override { return false; }
    bool synchronize() override { return false; }
    void performAfterNextSave(std::function<void(bool)> done) override { done(false); }
    std::string cachesFolder() const override { return std::string(); }
};

NoPreferencesStore noStore;
PreferencesStore* installedStore = nullptr;

PreferencesStore& defaults() {
    return installedStore ? *installedStore : noStore;
}

// Keys whose legacy element this process has already dealt with. When the legacy file cannot be
// saved its elements stay, and must never be migrated a second time over newer values. Never freed:
// the store may still save, and answer, as the process exits.
std::unordered_set<std::string>& handledLegacyKeys() {
    static auto* keys = new std::unordered_set<std::string>();
    return *keys;
}

// Keys whose legacy element waits for the store's next write, and whether the store was asked to tell.
struct WaitingLegacyKeys {
    std::vector<std::string> keys;
    bool asked = false;
};

WaitingLegacyKeys& waitingLegacyKeys() {
    static auto* waiting = new WaitingLegacyKeys();
    return *waiting;
}

// The legacy file could neither be used nor set aside: it is not read again while the store lives.
bool& legacyFileUnusable() {
    static bool unusable = false;
    return unusable;
}

double parseDouble(const char* text) {
    ScopedCLocale cLocale;
    return std::atof(text);
}

}  // namespace

void UserDefault::setPreferencesStore(PreferencesStore* store) {
    installedStore = store;
}

void UserDefault::initLegacyFilePath() {
    // Without a store there is nowhere to migrate to, and no caches folder to look in.
    if (s_isFilePathInitialized || !installedStore) return;
    s_filePath = installedStore->cachesFolder() + kLegacyFileName;
    s_isFilePathInitialized = true;
}

UserDefault* UserDefault::getInstance() {
    initLegacyFilePath();
    if (!s_userDefault) s_userDefault = new (std::nothrow) UserDefault();
    return s_userDefault;
}

UserDefault* UserDefault::sharedInstance() {
    return getInstance();
}

void UserDefault::destroyInstance() {
    // The director's reset ends the store: what it holds reaches the disk first.
    if (s_userDefault) s_userDefault->flush();
    delete s_userDefault;
    s_userDefault = nullptr;
    legacyFileUnusable() = false;
}

UserDefault::~UserDefault() = default;

tinyxml2::XMLElement* UserDefault::readLegacyRoot(tinyxml2::XMLDocument& doc) {
    FileUtils* files = FileUtils::getInstance();
    if (!files || s_filePath.empty() || legacyFileUnusable() || !files->isFileExist(s_filePath))
        return nullptr;

    const std::string xml = files->getStringFromFile(s_filePath);
    if (xml.empty()) {
        setLegacyFileAside("can not read xml file " + s_filePath);
        return nullptr;
    }
    const tinyxml2::XMLError error = doc.Parse(xml.c_str(), xml.size());
    if (error != tinyxml2::XML_SUCCESS && error != tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
        setLegacyFileAside("can not parse xml file " + s_filePath + ": " + doc.ErrorStr());
        return nullptr;
    }
    tinyxml2::XMLElement* root = error == tinyxml2::XML_SUCCESS ? doc.RootElement() : nullptr;
    if (!root) setLegacyFileAside("read root node error in " + s_filePath);
    return root;
}

void UserDefault::setLegacyFileAside(const std::string& reason) {
    // Kept for inspection, as a damaged store is; read again at every lookup it would log every time.
    FileUtils* files = FileUtils::getInstance();
    std::string aside = s_filePath + ".corrupt";
    for (int n = 1; n < 1000 && files->isFileExist(aside); ++n)
        aside = s_filePath + ".corrupt." + std::to_string(n);
    if (!files->isFileExist(aside) && files->renameFile(s_filePath, aside)) {
        log("%s; set aside as %s, the user defaults answer", reason.c_str(), aside.c_str());
        return;
    }
    legacyFileUnusable() = true;
    log("%s; it cannot be set aside and is not read again, the user defaults answer", reason.c_str());
}

tinyxml2::XMLElement* UserDefault::migrateLegacyValue(const char* key, tinyxml2::XMLDocument& doc) {
    if (!key || handledLegacyKeys().count(key)) return nullptr;
    tinyxml2::XMLElement* root = readLegacyRoot(doc);
    if (!root) return nullptr;
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (!node) {
        // Every key has moved out: the file has done its work.
        if (!FileUtils::getInstance()->removeFile(s_filePath)) {
            legacyFileUnusable() = true;
            log("can not remove the emptied xml file %s; it is not read again", s_filePath.c_str());
        }
        return nullptr;
    }
    for (; node; node = node->NextSiblingElement()) {
        if (std::strcmp(node->Name(), key) == 0) return node;
    }
    return nullptr;
}

bool UserDefault::saveLegacyDocument(tinyxml2::XMLDocument& doc) {
    const tinyxml2::XMLElement* root = doc.RootElement();
    FileUtils* files = FileUtils::getInstance();
    // Every key has moved out: the file has done its work. Should it stay, it goes empty.
    if (root && !root->FirstChildElement() && files && files->removeFile(s_filePath)) return true;
    tinyxml2::XMLPrinter printer(nullptr, false);
    doc.Print(&printer);
    const bool saved = files && files->writeStringToFile(printer.CStr(), s_filePath);
    if (!saved) log("can not save xml file %s: its old values stay, unused", s_filePath.c_str());
    return saved;
}

bool UserDefault::deleteLegacyElement(tinyxml2::XMLElement* node, tinyxml2::XMLDocument& doc) {
    handledLegacyKeys().insert(node->Name());
    doc.DeleteNode(node);
    return saveLegacyDocument(doc);
}

void UserDefault::deleteLegacyElements(const std::vector<std::string>& keys) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* root = readLegacyRoot(doc);
    if (!root) return;
    bool changed = false;
    for (const std::string& key : keys) {
        if (tinyxml2::XMLElement* node = root->FirstChildElement(key.c_str())) {
            root->DeleteChild(node);
            changed = true;
        }
    }
    if (changed) saveLegacyDocument(doc);
}

void UserDefault::removeLegacyValue(const char* key, bool taken) {
    tinyxml2::XMLDocument doc;
    if (migrateLegacyValue(key, doc)) finishMigration(key, taken);
}

void UserDefault::finishMigration(const char* key, bool taken) {
    if (!taken) {
        keepLegacyElement(key);
        return;
    }
    // Writing the store now would put half of the caller's group of changes on the disk: the element
    // waits for the store's own write, at the end of the turn or sooner.
    handledLegacyKeys().insert(key);
    WaitingLegacyKeys& waiting = waitingLegacyKeys();
    waiting.keys.emplace_back(key);
    if (waiting.asked) return;
    waiting.asked = true;
    defaults().performAfterNextSave([](bool saved) { legacyValuesSaved(saved); });
}

void UserDefault::legacyValuesSaved(bool saved) {
    WaitingLegacyKeys& waiting = waitingLegacyKeys();
    const std::vector<std::string> keys = std::move(waiting.keys);
    waiting.keys.clear();
    waiting.asked = false;
    if (saved) {
        deleteLegacyElements(keys);
    } else {
        for (const std::string& key : keys) keepLegacyElement(key.c_str());
    }
}

void UserDefault::keepLegacyElement(const char* key) {
    // The store could not save the key: its legacy element is all a later run has of it. This run
    // answers from the store's memory and must not take the older legacy value again.
    handledLegacyKeys().insert(key);
    log("UserDefault::keepLegacyElement: the store could not save \"%s\"; it stays in %s", key,
        s_filePath.c_str());
}

bool UserDefault::storedInUserDefaults(const char* key) {
    return defaults().hasValue(key);
}

// The legacy text of the key when it is to be migrated now, with the document and its element. An
// element without text is dropped. So is one for a key the user defaults already hold: it can only
// be left over from a save of the legacy file that failed, and is older than the stored value.
struct UserDefault::LegacyEntry {
    tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLElement* node = nullptr;
    const char* text = nullptr;
};

bool UserDefault::takeLegacyText(const char* key, LegacyEntry& entry) {
    entry.node = migrateLegacyValue(key, entry.doc);
    if (!entry.node) return false;
    const tinyxml2::XMLNode* child = entry.node->FirstChild();
    if (!child || !child->Value() || storedInUserDefaults(key)) {
        deleteLegacyElement(entry.node, entry.doc);
        entry.node = nullptr;
        return false;
    }
    entry.text = child->Value();
    return true;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        const bool value = std::strcmp(entry.text, "true") == 0;
        finishMigration(key, defaults().writeBool(key, value));
        return value;
    }
    bool value = defaultValue;
    defaults().readBool(key, &value);
    return value;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        const int value = std::atoi(entry.text);
        finishMigration(key, defaults().writeInteger(key, value));
        return value;
    }
    int value = defaultValue;
    defaults().readInteger(key, &value);
    return value;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        const float value = static_cast<float>(parseDouble(entry.text));
        finishMigration(key, defaults().writeFloat(key, value));
        return value;
    }
    float value = defaultValue;
    defaults().readFloat(key, &value);
    return value;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        const double value = parseDouble(entry.text);
        finishMigration(key, defaults().writeDouble(key, value));
        return value;
    }
    double value = defaultValue;
    defaults().readDouble(key, &value);
    return value;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        const std::string value = entry.text;
        finishMigration(key, defaults().writeString(key, value));
        return value;
    }
    std::string value = defaultValue;
    defaults().readString(key, &value);
    return value;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
    if (!key) return defaultValue;
    LegacyEntry entry;
    if (takeLegacyText(key, entry)) {
        unsigned char* decoded = nullptr;
        const int length = Base64Utils(reinterpret_cast<const unsigned char*>(entry.text),
                                       static_cast<unsigned int>(std::strlen(entry.text)), &decoded);
        if (decoded && length > 0) {
            Data value;
            value.fastSet(decoded, length);
            finishMigration(
                key, defaults().writeData(key, value.getBytes(), static_cast<size_t>(value.getSize())));
            return value;
        }
        // Not base64: the element stays where it is.
        std::free(decoded);
    }
    std::vector<unsigned char> bytes;
    if (!defaults().readData(key, &bytes)) return defaultValue;
    Data result;
    result.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    return result;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeBool(key, value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeInteger(key, value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeFloat(key, value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeDouble(key, value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeString(key, value));
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    if (!key) return;
    removeLegacyValue(key, defaults().writeData(key, value.getBytes(),
                                                    value.isNull() ? 0 : static_cast<size_t>(value.getSize())));
}

void UserDefault::flush() {
    defaults().synchronize();
}

void UserDefault::deleteValueForKey(const char* key) {
    if (!key) return;
    defaults().remove(key);
    flush();
}

}  // namespace ember

#pragma once

#include <string>
#include <vector>

#include "ember/core/Data.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace ember {

class PreferencesStore;

// The persistent key-value store for small settings and progress, kept in the platform's user
// defaults. Keys still standing in the legacy file "UserDefault.xml" (in the Caches folder) move into
// the user defaults one by one, the first time they are read or written; a key's element leaves the
// file once the user defaults have saved the value that replaced it. Main thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    static UserDefault* sharedInstance();
    // Flushes, then deletes the store.
    static void destroyInstance();

    // The platform's user defaults, which hold the values (not owned). Installed by the platform at
    // start-up; without a store nothing is kept and no legacy file is migrated.
    static void setPreferencesStore(PreferencesStore* store);

    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes pending changes of the user defaults to the disk. Without it they reach the disk when
    // the platform saves them: at the end of the main loop's turn, in the background, at quitting.
    virtual void flush();
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    float getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }
    double getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
    std::string getStringForKey(const char* key) { return getStringForKey(key, std::string()); }
    Data getDataForKey(const char* key) { return getDataForKey(key, Data::Null); }

protected:
    UserDefault() = default;

private:
    struct LegacyEntry;

    // The legacy file's root element, read into `doc`; null when there is no file, or when it cannot be
    // read or parsed or has no root: then it is set aside (setLegacyFileAside).
    static tinyxml2::XMLElement* readLegacyRoot(tinyxml2::XMLDocument& doc);
    // A legacy file that gives no values is logged once, with the reason, and renamed to
    // "UserDefault.xml.corrupt" (or ".corrupt.N" when that exists) so that it is kept but not read
    // again. One that cannot be renamed stays, unread, while this store lives.
    static void setLegacyFileAside(const std::string& reason);
    // The key's element in the legacy file, read into `doc`; null when there is none.
    static tinyxml2::XMLElement* migrateLegacyValue(const char* key, tinyxml2::XMLDocument& doc);
    // After the key was set in the store (`taken`, when the store took it): when the key has an
    // element in the legacy file, it is dealt with as a migrated one (finishMigration).
    static void removeLegacyValue(const char* key, bool taken);
    // After the key's legacy value was replaced in the store (`taken`, when the store took it): the
    // key's element leaves the legacy file once the store's next write has saved the value. Until then,
    // and for good when that write fails or the store did not take the value, it stays for a later run.
    static void finishMigration(const char* key, bool taken);
    // The store's answer after its write: drops the elements of the keys that waited for it when the
    // write saved them, else keeps them.
    static void legacyValuesSaved(bool saved);
    // Leaves the key's legacy element in the file, for this run only as dealt with.
    static void keepLegacyElement(const char* key);
    // Takes the element out of the document and writes the document back; false when it cannot be saved.
    static bool deleteLegacyElement(tinyxml2::XMLElement* node, tinyxml2::XMLDocument& doc);
    // Takes the keys' elements out of the legacy file, in one save of it.
    static void deleteLegacyElements(const std::vector<std::string>& keys);
    // Writes the document back; a document whose root has no element left is done with, and its
    // file is removed instead.
    static bool saveLegacyDocument(tinyxml2::XMLDocument& doc);
    // Whether the user defaults hold a value for the key.
    static bool storedInUserDefaults(const char* key);
    // The legacy text of the key when it is to be migrated now.
    static bool takeLegacyText(const char* key, LegacyEntry& entry);
    static void initLegacyFilePath();

    static UserDefault* s_userDefault;
    static std::string s_filePath;
    static bool s_isFilePathInitialized;
};

}  // namespace ember

#pragma once

#include <map>
#include <string>

#include "ember/platform/ios/ApplicationProtocol.h"

// The localized texts of "string.csv": for the device's language, a map from text key to text.
using StringTable = std::map<std::string, std::string>;

// The one table, made and filled on the first call and kept for the life of the process.
StringTable& getStringTable();

// Fills the table from "string.csv": the "Chinese" column when the application reports a Chinese
// device, the "English" column on every other and without an application (column 1 when the header
// names neither). Entries whose keys the file holds are
// overwritten, the others kept; an unreadable file leaves the table as it is.
void loadStringTable(StringTable& table);
// The same with the column chosen by its header name.
void loadStringTable(StringTable& table, const std::string& languageColumn);

// The text of the key, or the empty string when the table has no such key.
const std::string& findString(const StringTable& table, const std::string& key);
// The text of the key in the shared table (a copy, so it outlives later loads).
std::string getLocalizedString(const std::string& key);

// The string-table column of a language: "Chinese" for Chinese, "English" for every other.
const char* languageColumnName(ember::Language language);

/*
 * Looks texts up in one shared map, which the first request fills from the CSV file by way of both
 * loaders: the outer picks the column name, the inner reads the rows.
 */
#include "LocalizedStrings.h"


#include "VornCSVFile.h"
#include "ember/platform/ios/Application.h"

const char* languageColumnName(ember::Language language) {
    return language == ember::Language::CHINESE ? "Chinese" : "English";
}

StringTable& getStringTable() {
    // Never destroyed: texts may be asked for until the very end of the process.
    static StringTable* table = [] {
        auto* made = new StringTable();
        loadStringTable(*made);
        return made;
    }();
    return *table;
}

void loadStringTable(StringTable& table) {
    ember::Application* application = ember::Application::getInstance();
    loadStringTable(table, languageColumnName(application ? application->getCurrentLanguage() : ember::Language::ENGLISH));
}

void loadStringTable(StringTable& table, const std::string& languageColumn) {
    VornCSVFile csv(nullptr, ",");
    if (!csv.openFile("string.csv")) return;
    unsigned column = 1;
    // Column 0 holds the keys, so the header search starts at 1.
    for (unsigned c = 1; c < csv.getColumnCount(); ++c) {
        if (languageColumn == csv.getCell(0, c)) {
            column = c;
            break;
        }
    }
    // Row 0 is the header. When a key occurs twice, the later row wins.
    for (unsigned row = 1; row < csv.getRowCount(); ++row) table[csv.getCell(row, 0)] = csv.getCell(row, column);
}

const std::string& findString(const StringTable& table, const std::string& key) {
    // Static, so the reference returned for a missing key stays valid after the call.
    static const std::string empty;
    const auto found = table.find(key);
    return found == table.end() ? empty : found->second;
}

std::string getLocalizedString(const std::string& key) {
    return findString(getStringTable(), key);
}

// The game's string table: any bytes as "string.csv", read by the CSV reader and loaded into the table
// in both languages. Rows are the non-empty lines; a line without quotes splits into exactly its
// fields; no row's fields are longer than its line; the table holds the keys of the rows after the
// header, each once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LocalizedStrings.h"
#include "VornCSVFile.h"
#include "ember/core/FileUtils.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void checkRows(const VornCSVFile& csv, const std::vector<std::string>& lines) {
    if (csv.getRowCount() != lines.size()) __builtin_trap();
    for (unsigned row = 0; row < lines.size(); ++row) {
        const std::string& line = lines[row];
        size_t fieldBytes = 0;
        for (unsigned column = 0; column < csv.getColumnCount(); ++column)
            fieldBytes += std::strlen(csv.getCell(row, column));
        if (fieldBytes > line.size()) __builtin_trap();
        // Without quotes the fields are the line cut at each separator, empty ones included (cells are
        // C strings: a line with a zero byte cannot be compared so).
        if (line.find_first_of(std::string("\"\0", 2)) != std::string::npos) continue;
        unsigned commas = 0;
        for (char ch : line) commas += ch == ',';
        if (csv.getColumnCount() < commas + 1) __builtin_trap();
        std::string rebuilt = csv.getCell(row, 0);
        for (unsigned column = 1; column <= commas; ++column)
            rebuilt += std::string(",") + csv.getCell(row, column);
        if (rebuilt != line) __builtin_trap();
    }
    if (*csv.getCell(static_cast<unsigned>(lines.size()), 0) != '\0') __builtin_trap();
    if (*csv.getCell(0, csv.getColumnCount()) != '\0') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static const bool searched = [] {
        ember::FileUtils::getInstance()->addSearchPath(ember::fuzz::scratchFolder(), true);
        return true;
    }();
    (void)searched;
    const std::string path = ember::fuzz::writeScratchFile("string.csv", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);

    VornCSVFile csv(nullptr, ",");
    if (!csv.openFile(path.c_str())) return 0;
    checkRows(csv, nonEmptyLines(text));

    std::set<std::string> keys;
    for (unsigned row = 1; row < csv.getRowCount(); ++row) keys.insert(csv.getCell(row, 0));
    for (const char* language : {"English", "Chinese"}) {
        StringTable table;
        loadStringTable(table, language);
        if (table.size() != keys.size()) __builtin_trap();
        for (const auto& entry : table) {
            if (!keys.count(entry.first)) __builtin_trap();
        }
        ember::fuzz::sink = static_cast<unsigned>(findString(table, "NOT_ENOUGH_GEM").size());
    }
    return 0;
}

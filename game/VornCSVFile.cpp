/*
 * Reads a whole table into memory and serves its fields by row and column. openFile cuts the text
 * into lines and gives each non-empty one to parseLine, which runs the plain or the quoted field
 * parser until the line is used up. Both parsers return the index where they stopped, and
 * parseLine goes on one past it.
 */
#include "VornCSVFile.h"

#include "ember/core/Data.h"
#include "ember/core/FileUtils.h"
#include "ember/core/Log.h"

VornCSVFile::VornCSVFile(std::istream* /*stream*/, const std::string& separator) : _separator(separator) {}

bool VornCSVFile::openFile(const char* fileName) {
    ember::FileUtils* files = ember::FileUtils::getInstance();
    if (!fileName || !files) {
        ember::log("VornCSVFile::openFile: no file utilities for %s", fileName ? fileName : "(null)");
        return false;
    }
    const ember::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull()) {
        ember::log("VornCSVFile::openFile: cannot read %s", fileName);
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    _columnCount = 0;
    _rows.clear();
    size_t start = 0;
    // A CR LF pair leaves an empty piece between its two characters, which is skipped. Blank lines
    // are skipped the same way and take no row number.
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) parseLine(text.substr(start, stop - start));
        start = stop + 1;
    }
    return true;
}

// The pointer leads into the stored row, so it holds only until openFile replaces the rows.
const char* VornCSVFile::getCell(unsigned row, unsigned column) const {
    if (row >= _rows.size() || column >= _rows[row].size()) return "";
    return _rows[row][column].c_str();
}

void VornCSVFile::parseLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t position = 0;
    for (;;) {
        std::string field;
        const size_t end = position < line.size() && line[position] == '"'
                               ? parseQuotedField(line, position + 1, field)
                               : parsePlainField(line, position, field);
        fields.push_back(std::move(field));
        // A separator at the end still gives a last field: "a," stops at 1, goes on at 2 and adds
        // an empty one.
        if (end >= line.size()) break;
        position = end + 1;
    }
    if (fields.size() > _columnCount) _columnCount = static_cast<unsigned>(fields.size());
    _rows.push_back(std::move(fields));
}

// Each character of _separator ends a field on its own.
size_t VornCSVFile::parsePlainField(const std::string& line, size_t start, std::string& field) const {
    size_t end = start < line.size() ? line.find_first_of(_separator, start) : std::string::npos;
    if (end == std::string::npos) end = line.size();
    field.assign(line, start < end ? start : end, end > start ? end - start : 0);
    return end;
}

// For "a""b"c,d the field becomes a"bc and the result is 7, the comma's index. Without a closing
// quote the rest of the line, separators included, is the field.
size_t VornCSVFile::parseQuotedField(const std::string& line, size_t start, std::string& field) const {
    size_t i = start;
    while (i < line.size()) {
        if (line[i] != '"') {
            field += line[i++];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
        }
        // The closing quote: what follows it up to the separator stays with the field.
        std::string rest;
        const size_t end = parsePlainField(line, i + 1, rest);
        field += rest;
        return end;
    }
    return line.size();
}

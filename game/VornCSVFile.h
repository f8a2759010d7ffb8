#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// A comma-separated table read whole from a file: rows of string fields, one row per non-empty line.
// A field that starts with a double quote is quoted: separators inside it are kept, two double quotes
// stand for one, and text after its closing quote up to the next separator is kept too. A line break
// never belongs to a field.
class VornCSVFile {
public:
    // The stream is not read: the table comes from openFile.
    explicit VornCSVFile(std::istream* stream = nullptr, const std::string& separator = ",");

    // Reads the file through the file utilities. False, with a log line, when it yields no data; the
    // rows are then left as they were.
    bool openFile(const char* fileName);

    // The field, or "" when the row or the column is out of range.
    const char* getCell(unsigned row, unsigned column) const;

    size_t getRowCount() const { return _rows.size(); }
    unsigned getColumnCount() const { return _columnCount; }

private:
    void parseLine(const std::string& line);
    // A plain or quoted field from `start`; returns where it ended (at a separator or the line's end).
    size_t parsePlainField(const std::string& line, size_t start, std::string& field) const;
    size_t parseQuotedField(const std::string& line, size_t start, std::string& field) const;

    std::vector<std::vector<std::string>> _rows;
    std::string _separator;
    unsigned _columnCount = 0;
};

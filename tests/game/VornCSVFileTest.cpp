/*
 * Checks how VornCSVFile splits text into a table of cells. Each parameterised case writes its
 * text to a file in a temporary folder, opens it with a comma as separator and compares the whole
 * table with the expected rows. Two plain tests cover reads outside the table and opens that fail.
 * A test that runs to its end destroys the FileUtils instance, so the next one starts without it.
 */
#include "VornCSVFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ember/core/FileUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each row is read up to the table's one column count, so short rows come out padded: "k\nk,v,w\n"
// gives {"k", "", ""} first.
Rows readAll(const VornCSVFile& csv) {
    Rows rows;
    for (unsigned r = 0; r < csv.getRowCount(); ++r) {
        rows.emplace_back();
        for (unsigned c = 0; c < csv.getColumnCount(); ++c) rows.back().push_back(csv.getCell(r, c));
    }
    return rows;
}

struct ParseCase {
    const char* name;
    std::string text;
    Rows rows;  // padded to the column count with ""
};

class VornCSVFileTest : public testing::TestWithParam<ParseCase> {
protected:
    // Runs even when an ASSERT has left the test body early, and before dir is destroyed.
    void TearDown() override { ember::FileUtils::destroyInstance(); }
    ember::test::TempDir dir;
};

TEST_P(VornCSVFileTest, SplitsLinesAndFields) {
    const ParseCase& c = GetParam();
    const std::string path = dir.write("table.csv", c.text);
    VornCSVFile csv(nullptr, ",");
    ASSERT_TRUE(csv.openFile(path.c_str()));
    EXPECT_EQ(readAll(csv), c.rows);
}

// The last argument makes each case's name part of its test's name, so names must be unique and
// hold only letters, digits or underscores. In "a\r\n\r\n\nb\rc", a lone \r also ends a line,
// blank lines give no row and the last line needs no ending: three rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, VornCSVFileTest,
    testing::Values(
        ParseCase{"Plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        ParseCase{"QuotedKeepsSeparators", "\"x,y\",z\n", {{"x,y", "z"}}},
        ParseCase{"DoubledQuotesBecomeOne", "\"say \"\"hi\"\"\",2\n", {{"say \"hi\"", "2"}}},
        ParseCase{"TextAfterTheClosingQuoteIsKept", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        ParseCase{"TrailingSeparatorGivesAnEmptyField", "a,\nb\n", {{"a", ""}, {"b", ""}}},
        ParseCase{"EmptyLinesAndAnyLineEnding", "a\r\n\r\n\nb\rc", {{"a"}, {"b"}, {"c"}}},
        ParseCase{"UnclosedQuoteEndsAtTheLineEnd", "\"open,field\nnext\n", {{"open,field"}, {"next"}}},
        ParseCase{"EmptyQuotedField", "\"\",x\n", {{"", "x"}}},
        ParseCase{"RowsOfDifferentLengths", "k\nk,v,w\n", {{"k", "", ""}, {"k", "v", "w"}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(VornCSVFile, CellsOutOfRangeAreEmpty) {
    ember::test::TempDir dir;
    VornCSVFile csv;
    ASSERT_TRUE(csv.openFile(dir.write("t.csv", "a,b\nc\n").c_str()));
    // Column 1 exists in the table, but row 1 holds only "c".
    EXPECT_STREQ(csv.getCell(1, 1), "");
    EXPECT_STREQ(csv.getCell(2, 0), "");
    EXPECT_STREQ(csv.getCell(0, 7), "");
    EXPECT_EQ(csv.getColumnCount(), 2u);
    ember::FileUtils::destroyInstance();
}

TEST(VornCSVFile, AnUnreadableFileFailsAndKeepsTheRows) {
    ember::test::TempDir dir;
    VornCSVFile csv;
    ASSERT_TRUE(csv.openFile(dir.write("t.csv", "a,b\n").c_str()));
    // Made after the successful open, so it captures only what the failing opens log.
    ember::test::LogCapture log;
    EXPECT_FALSE(csv.openFile(dir.file("missing.csv").c_str()));
    // An empty file is a failure too, not a table of no rows.
    EXPECT_FALSE(csv.openFile(dir.write("empty.csv", "").c_str()));
    EXPECT_FALSE(csv.openFile(nullptr));
    EXPECT_STREQ(csv.getCell(0, 1), "b");
    ASSERT_GE(log.count(), 1u);
    EXPECT_NE(log.first().find("VornCSVFile::openFile"), std::string::npos) << log.first();
    ember::FileUtils::destroyInstance();
}

}  // namespace

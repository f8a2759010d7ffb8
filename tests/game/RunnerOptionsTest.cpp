/*
 * Pins down how RunnerOptions turns a command line into settings, and keeps its help text in step
 * with the README. The parsing tests build an argv array with the program name first, pass its
 * length to parse, then look at the fields it filled or at the error text it left. The last test
 * parses no options: it rebuilds the README's table rows from helpText and compares them with the
 * file under EMBER_SOURCE_DIR, so that macro must name the folder that holds README.md.
 */
#include "RunnerOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ember::EMLaunchOptions;
using ember::Language;

TEST(RunnerOptionsTest, ReadsItsOwnOptionsAndHandsTheRestToTheApplication) {
    RunnerOptions options;
    std::string error;
    // The value of --frames is an argument of its own, so the count passed to parse is 7 for six
    // options.
    const char* argv[] = {"runner", "--out=shots", "--lang=spn", "--headless", "--data=saves", "--frames", "9"};
    ASSERT_TRUE(options.parse(7, argv, &error)) << error;
    EXPECT_EQ(options.outFolder, "shots");
    EXPECT_EQ(options.language, Language::SPANISH);
    EXPECT_EQ(options.launch.screen, EMLaunchOptions::Screen::HEADLESS);
    EXPECT_EQ(options.launch.dataFolder, "saves");
    EXPECT_EQ(options.launch.frames, 9u);

    RunnerOptions plain;
    const char* none[] = {"runner"};
    ASSERT_TRUE(plain.parse(1, none, &error));
    EXPECT_EQ(plain.outFolder, "runner-out");
    EXPECT_FALSE(plain.language.has_value());
    EXPECT_EQ(plain.launch.screen, EMLaunchOptions::Screen::AUTOMATIC);
    EXPECT_TRUE(plain.launch.dataFolder.empty());
}

TEST(RunnerOptionsTest, TheLanguageIsOneOfTheThreeFolders) {
    EXPECT_EQ(RunnerOptions::languageOfFolder("chn"), Language::CHINESE);
    EXPECT_EQ(RunnerOptions::languageOfFolder("spn"), Language::SPANISH);
    EXPECT_EQ(RunnerOptions::languageOfFolder("eng"), Language::ENGLISH);
    // Some rows hold one bad argument, such as an empty value, a wrong-case folder or --frames
    // with no number after it. The last two fail for the combination: --gallery alone parses, but
    // not beside --window or --script.
    const std::vector<std::vector<const char*>> bad = {
        {"runner", "--lang=fr"}, {"runner", "--lang="}, {"runner", "--lang=ENG"}, {"runner", "--out="},
        {"runner", "--data="},   {"runner", "--fly"},   {"runner", "--frames"},
        {"runner", "--gallery", "--window"}, {"runner", "--gallery", "--script", "taps.txt"},
    };
    for (const auto& argv : bad) {
        RunnerOptions options;
        // A fresh string for each row, so a message left by an earlier row cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(options.parse(static_cast<int>(argv.size()), argv.data(), &error)) << argv.back();
        EXPECT_FALSE(error.empty()) << argv.back();
    }
}

TEST(RunnerOptionsTest, HelpWinsOverEverythingElseAndTheGalleryRunsHeadless) {
    for (const char* flag : {"-h", "--help"}) {
        RunnerOptions options;
        std::string error;
        // Bad arguments stand on both sides of the flag, so parse may not give up at --fly before
        // it has seen the request for help.
        const char* argv[] = {"runner", "--fly", flag, "--lang=fr"};
        ASSERT_TRUE(options.parse(4, argv, &error)) << flag << ": " << error;
        EXPECT_TRUE(options.help) << flag;
    }
    RunnerOptions gallery;
    std::string error;
    const char* argv[] = {"runner", "--gallery", "--out=pictures"};
    ASSERT_TRUE(gallery.parse(3, argv, &error)) << error;
    EXPECT_TRUE(gallery.gallery);
    EXPECT_FALSE(gallery.help);
    EXPECT_EQ(gallery.launch.screen, EMLaunchOptions::Screen::HEADLESS);
    EXPECT_FALSE(gallery.hasScript());

    RunnerOptions scripted;
    const char* withScript[] = {"runner", "--headless", "--script", "taps.txt"};
    ASSERT_TRUE(scripted.parse(4, withScript, &error)) << error;
    EXPECT_TRUE(scripted.hasScript());
}

// Every line of the help after the first is one option and what it does; the README's table of the
// runner's options has a row for each, in the same words, and no other row.
TEST(RunnerOptionsTest, TheHelpListsEachOptionOnALineAsTheReadmeDoes) {
    std::istringstream help(RunnerOptions::helpText());
    std::string line;
    ASSERT_TRUE(std::getline(help, line));
    EXPECT_EQ(line, "usage: runner [option...]");
    std::vector<std::string> rows;
    while (std::getline(help, line)) {
        ASSERT_EQ(line.rfind("  -", 0), 0u) << line;
        // The search starts after the two-space indent, which would otherwise match at once. In "
        // -a|-b  text" the gap is at 7 and the option is the 5 characters from 2.
        const size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        std::string option = line.substr(2, gap - 2);
        // A bar inside a table cell is written \| in the README.
        for (size_t bar = option.find('|'); bar != std::string::npos; bar = option.find('|', bar + 2))
            option.replace(bar, 1, "\\|");
        const std::string what = line.substr(line.find_first_not_of(' ', gap));
        EXPECT_LE(line.size(), 100u) << line;
        rows.push_back("| `" + option + "` | " + what + " |");
    }
    // Without a minimum, an empty help list and a missing README table would compare as equal.
    EXPECT_GE(rows.size(), 12u);

    std::ifstream readme(std::string(EMBER_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "no README.md";
    std::vector<std::string> table;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line == "| runner option | what |") inTable = true;
        else if (inTable && line.rfind("| `", 0) == 0) table.push_back(line);
        else if (inTable && line.rfind("|---", 0) != 0) break;
    }
    // Vector equality also checks the order, so rows must follow the help's sequence.
    EXPECT_EQ(table, rows);
}

}  // namespace

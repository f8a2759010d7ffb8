#include "RunnerOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ember::EMLaunchOptions;
using ember::Language;

TEST(RunnerOptionsTest, ReadsItsOwnOptionsAndHandsTheRestToTheApplication) {
    RunnerOptions options;
    std::string error;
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
    const std::vector<std::vector<const char*>> bad = {
        {"runner", "--lang=fr"}, {"runner", "--lang="}, {"runner", "--lang=ENG"}, {"runner", "--out="},
        {"runner", "--data="},   {"runner", "--fly"},   {"runner", "--frames"},
    };
    for (const auto& argv : bad) {
        RunnerOptions options;
        std::string error;
        EXPECT_FALSE(options.parse(static_cast<int>(argv.size()), argv.data(), &error)) << argv.back();
        EXPECT_FALSE(error.empty()) << argv.back();
    }
}

}  // namespace

/*
 * Verifies that number formatting and parsing use a decimal point whatever the process locale
 * says. CommaLocale switches the process to a German locale and restores the old one on
 * destruction, while printed() shows what plain C formatting does at that moment. Tests that need
 * the comma skip themselves where that locale is not installed.
 */
#include "ember/core/CLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <thread>

#include "ember/core/StringUtils.h"
#include "ember/core/Value.h"

namespace {

// Sets a comma-decimal process locale for the test's lifetime.
class CommaLocale {
public:
    CommaLocale() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        // The text is copied because a later setlocale() call may overwrite the string it
        // returned.
        _old = old ? old : "C";
        // The same locale goes by either spelling depending on the system. The first one accepted
        // is used.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                _active = true;
                break;
            }
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, _old.c_str()); }
    bool active() const { return _active; }

private:
    std::string _old;
    bool _active = false;
};

std::string printed(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

}  // namespace

TEST(CLocaleTest, NumbersIgnoreACommaDecimalProcessLocale) {
    CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine (scripts/deps.sh generates it)";
    }
    // The locale really is in force for plain C calls...
    ASSERT_EQ(printed(1.5), "1,5");

    // ...and the engine's number text does not follow it.
    EXPECT_EQ(ember::Value(1.5f).asString(), "1.5000000");
    // A float is written with seven decimals and a double with sixteen.
    EXPECT_EQ(ember::Value(0.1).asString(), "0.1000000000000000");
    EXPECT_EQ(ember::Value("12.75").asFloat(), 12.75f);
    EXPECT_EQ(ember::Value("12.75").asDouble(), 12.75);
    // Parsing stops at the comma, which leaves -3. Under the process locale it would have been
    // read as -3.5.
    EXPECT_EQ(ember::Value("-3,5").asDouble(), -3.0);
    // The eighth decimal is cut off and not rounded, as rounding would give 3.1415927.
    EXPECT_EQ(ember::atofTrimmed("3.14159265"), 3.1415926);
    EXPECT_EQ(ember::StringUtils::format("%.2f|%d", 2.25, 1000000), "2.25|1000000");

    // The calling thread's locale is back as it was afterwards.
    EXPECT_EQ(printed(2.5), "2,5");
}

TEST(CLocaleTest, ScopedLocaleSwitchesOnlyTheCallingThread) {
    CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine (scripts/deps.sh generates it)";
    }
    std::string inside;
    std::string other;
    {
        ember::ScopedCLocale c;
        inside = printed(0.5);
        // The second thread starts and is joined while the scoped locale is alive, so its comma
        // shows that the switch does not reach other threads.
        std::thread t([&] { other = printed(0.5); });
        t.join();
    }
    EXPECT_EQ(inside, "0.5");
    EXPECT_EQ(other, "0,5");
    EXPECT_EQ(printed(0.5), "0,5");
}

TEST(CLocaleTest, NumbersUseAPointInTheDefaultLocale) {
    ASSERT_NE(ember::cLocale(), static_cast<locale_t>(nullptr));
    EXPECT_EQ(ember::Value(-0.25f).asString(), "-0.2500000");
    EXPECT_EQ(ember::Value("0.5").asFloat(), 0.5f);
}

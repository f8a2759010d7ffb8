/*
 * Checks how POSIX locale names and the environment are turned into a language identifier. One
 * table covers the conversion of single names, a second sets four environment variables per row
 * and asks for the preferred language, and the last test cuts an identifier down to its language
 * code.
 */
#include <gtest/gtest.h>

#include "ember/platform/host/Locale.h"
#include "tests/platform/host/HostTestSupport.h"

namespace host = ember::host;

TEST(LocaleTest, POSIXNamesBecomeAppleIdentifiers) {
    // An encoding after the dot is dropped, while a modifier counts only when it names a script:
    // @latin gives Latn, @euro nothing. Chinese gains a script from its region, and Mexico and
    // Argentina fold into es-419 while Spain and the United States stay. Names of the wrong shape,
    // such as the three-letter region in en_USA, give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "en-US"},
        {"en_US.UTF-8", "en-US"},
        {"en_GB.ISO-8859-1@euro", "en-GB"},
        {"de", "de"},
        {"FR_ca", "fr-CA"},
        {"zh_CN.UTF-8", "zh-Hans-CN"},
        {"zh_SG", "zh-Hans-SG"},
        {"zh", "zh-Hans"},
        {"zh_TW.Big5", "zh-Hant-TW"},
        {"zh_HK", "zh-Hant-HK"},
        {"zh_MO", "zh-Hant-MO"},
        {"es_MX.UTF-8", "es-419"},
        {"es_AR", "es-419"},
        {"es_419", "es-419"},
        {"es_ES", "es-ES"},
        {"es_US", "es-US"},
        {"es", "es"},
        {"sr_RS@latin", "sr-Latn-RS"},
        {"uz_UZ@cyrillic", "uz-Cyrl-UZ"},
        {"ast_ES", "ast-ES"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", ""},
        {"1234", ""},
        {"english", ""},
        {"en_USA", ""},
        {"/etc/passwd", ""},
    };
    for (const auto& [posix, apple] : cases) EXPECT_EQ(host::appleLocaleIdentifier(posix), apple) << posix;
}

TEST(LocaleTest, PreferredLanguageTakesTheFirstVariableThatIsSet) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // nullptr means unset and "" means set but empty; both fall through to the next variable. The
    // first variable with content decides, so LC_ALL=C gives "en" although LANG is zh_CN. In
    // LANGUAGE, empty list entries are skipped: ":es_MX:en" yields es-419.
    const Case cases[] = {
        {"zh_CN:en_US", "de_DE.UTF-8", "fr_FR", "it_IT", "zh-Hans-CN"},
        {":es_MX:en", nullptr, nullptr, "en_US", "es-419"},
        {"", "de_DE.UTF-8", "fr_FR", "it_IT", "de-DE"},
        {nullptr, "", "fr_FR", "it_IT", "fr-FR"},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh-Hant-TW"},
        {nullptr, "C", nullptr, "zh_CN", "en"},
        {nullptr, nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "not a locale", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {"::", nullptr, nullptr, "sv_SE", "sv-SE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Lives for one row, so the real environment is back before the next row starts.
        ember::test::EnvGuard env;
        auto put = [&](const char* name, const char* value) {
            if (value) {
                env.set(name, value);
            } else {
                env.unset(name);
            }
        };
        put("LANGUAGE", c.language);
        put("LC_ALL", c.lcAll);
        put("LC_MESSAGES", c.lcMessages);
        put("LANG", c.lang);
        EXPECT_EQ(host::preferredLanguage(), c.expected);
    }
}

TEST(LocaleTest, LanguageCodeIsTheFirstComponent) {
    EXPECT_EQ(host::languageCodeOfLocale("zh-Hans-CN"), "zh");
    EXPECT_EQ(host::languageCodeOfLocale("es-419"), "es");
    EXPECT_EQ(host::languageCodeOfLocale("en"), "en");
    EXPECT_EQ(host::languageCodeOfLocale("ast-ES"), "ast");
    EXPECT_EQ(host::languageCodeOfLocale(""), "");
}

#pragma once

#include <string>

namespace ember::host {

// The user's preferred language as a locale identifier of the Apple form: language, optional
// script, optional region, joined by "-" ("en-US", "zh-Hans-CN", "es-419").
//
// Taken from the first non-empty of LANGUAGE (its first non-empty entry of the colon list), LC_ALL,
// LC_MESSAGES and LANG. A value that is "C", "POSIX" (with or without a codeset) or not a locale
// name gives "en", as does no value at all.
std::string preferredLanguage();

// One POSIX locale name (language[_REGION][.codeset][@modifier]) in the Apple form:
//   Chinese: zh_CN, zh_SG, plain zh -> zh-Hans[-CN|-SG]; zh_TW, zh_HK, zh_MO -> zh-Hant-TW|HK|MO
//   Spanish of Latin America and the Caribbean (es_MX, es_AR, ..., es_419) -> es-419;
//   other regions keep theirs (es_ES -> es-ES, es_US -> es-US)
//   modifiers @latin and @cyrillic become the scripts Latn and Cyrl (sr_RS@latin -> sr-Latn-RS)
//   otherwise language-REGION ("en_US.UTF-8" -> "en-US", "de" -> "de").
// "C" and "POSIX" give "en"; text that is not a locale name gives "".
std::string appleLocaleIdentifier(const std::string& posixLocale);

// The language component of an Apple-form identifier: "zh-Hans-CN" -> "zh", "es-419" -> "es".
std::string languageCodeOfLocale(const std::string& identifier);

}  // namespace ember::host

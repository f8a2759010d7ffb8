/*
 * Turns the locale settings of a POSIX environment into one Apple-form identifier.
 * preferredLanguage() picks the first non-empty setting and passes it to appleLocaleIdentifier(),
 * which splits it, checks the parts, adds a script and joins them again. Text it rejects comes
 * back empty, which preferredLanguage() turns into "en".
 */
#include "ember/platform/host/Locale.h"

#include <cstdlib>
#include <cstring>

namespace ember::host {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Changes ASCII letters only, so the result does not depend on the C locale in force.
std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// True for an empty string, so callers check the length first.
bool allOf(const std::string& s, bool (*test)(char)) {
    for (char c : s) {
        if (!test(c)) return false;
    }
    return true;
}

// The list must end with a null pointer.
bool inList(const std::string& code, const char* const* list) {
    for (; *list; ++list) {
        if (code == *list) return true;
    }
    return false;
}

// Spanish-speaking countries of Latin America and the Caribbean.
const char* const kLatinAmericanSpanish[] = {"AR", "BO", "CL", "CO", "CR", "CU", "DO", "EC", "GT", "HN",
                                             "MX", "NI", "PA", "PE", "PR", "PY", "SV", "UY", "VE", nullptr};
// Regions written in traditional Chinese characters.
const char* const kTraditionalChinese[] = {"TW", "HK", "MO", nullptr};

}  // namespace

std::string appleLocaleIdentifier(const std::string& posixLocale) {
    std::string name = posixLocale;
    std::string modifier;
    // The modifier comes last in the name, so it is cut off first: "sr_RS.UTF-8@latin" leaves
    // "latin" and "sr_RS.UTF-8", then the codeset goes and "sr_RS" remains.
    if (const size_t at = name.find('@'); at != std::string::npos) {
        modifier = lower(name.substr(at + 1));
        name.erase(at);
    }
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    // Compared after the codeset is gone, so "C.UTF-8" gives "en" too.
    if (name == "C" || name == "POSIX") return "en";

    std::string language = name;
    std::string region;
    // Splits at the first separator only, and accepts "en-US" as well as "en_US".
    if (const size_t sep = name.find_first_of("_-"); sep != std::string::npos) {
        language = name.substr(0, sep);
        region = name.substr(sep + 1);
    }
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isAsciiLetter)) return "";
    language = lower(language);
    if (!region.empty()) {
        // A region is two letters or three digits, such as "419"; a missing one is fine.
        if (region.size() == 2 && allOf(region, isAsciiLetter)) {
            region = upper(region);
        } else if (!(region.size() == 3 && allOf(region, isAsciiDigit))) {
            return "";
        }
    }

    std::string script;
    if (modifier == "latin") script = "Latn";
    if (modifier == "cyrillic") script = "Cyrl";
    // A script from the modifier wins. Plain "zh" has an empty region, which is not in the list,
    // and so becomes "Hans".
    if (language == "zh" && script.empty()) script = inList(region, kTraditionalChinese) ? "Hant" : "Hans";
    if (language == "es" && inList(region, kLatinAmericanSpanish)) region = "419";

    std::string identifier = language;
    if (!script.empty()) identifier += "-" + script;
    if (!region.empty()) identifier += "-" + region;
    return identifier;
}

std::string preferredLanguage() {
    std::string candidate;
    if (const char* list = std::getenv("LANGUAGE")) {
        // The first non-empty entry of the colon-separated list.
        for (const char* p = list; *p && candidate.empty();) {
            const char* end = std::strchr(p, ':');
            const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
            candidate.assign(p, length);
            // Steps over the colon, if there is one: ":de:en" yields an empty entry first, then
            // "de", which ends the loop.
            p += length + (end ? 1 : 0);
        }
    }
    // The first non-empty variable decides, even if its value turns out not to be a locale name;
    // later ones are not tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!candidate.empty()) break;
        const char* value = std::getenv(name);
        if (value) candidate = value;
    }
    const std::string identifier = candidate.empty() ? std::string() : appleLocaleIdentifier(candidate);
    return identifier.empty() ? "en" : identifier;
}

std::string languageCodeOfLocale(const std::string& identifier) {
    // Without a separator the position is npos and substr returns the whole identifier.
    return identifier.substr(0, identifier.find_first_of("-_"));
}

}  // namespace ember::host

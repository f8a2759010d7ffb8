// The XML property-list form: reader (over tinyxml2) and writer.
//
// tinyxml2 lets some ill-formed XML through (a stray "&", an undefined entity, a second root element,
// text before the root, "<!...>" inside an element), so the reader resolves references itself and
// checks what the parser leaves alone: a document that is not well-formed is no property list.

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "ember/platform/host/PropertyList.h"
#include "ember/platform/host/UTF8.h"

namespace ember::host {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the reference date of property-list dates.
constexpr int64_t kReferenceDateUnix = 978307200;

// A character's position is its 6-bit value, from 'A' = 0 to '/' = 63. readData searches the table
// and appendBase64 indexes it, so one order serves both directions.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool isXMLBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Text made only of blanks comes back empty, which is how callers test for "nothing but white
// space".
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isXMLBlank(s[b])) ++b;
    while (e > b && isXMLBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end of a year; January and
    // February therefore belong to the year before. 2001-01-01 is handled as a day of year 2000.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted first to round down:
    // year -1 gives era -1 and year 399 of that era, never a negative remainder.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March = 0 to February = 11, and (153 * month + 2) / 5 is the number of days
    // before that month: 31 for April, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01: 5 * 146097 + 306 - 719468 = 11323 days, which times 86400 is
    // kReferenceDateUnix.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes daysFromCivil step by step. Day 11323 gives era 5, day 306 of the era, year 0 of the era
// and month index 10, hence 2001-01-01.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last term
    // matters only on the final day of an era: for 146096 the sum is 145999, giving year 399,
    // where without it the result would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the year before, so they get their calendar year back
    // here.
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// ---------------------------------------------------------------------------------------------
// Reading

// A character XML allows in a document: no control characters but tab, line feed and return.
bool isXMLChar(unsigned char c) {
    // Bytes from 0x80 up pass, so the parts of a multi-byte UTF-8 sequence can be tested one by
    // one.
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// The code point of a character reference's digits ("65" or "x41"); 0 when they are malformed or
// name no character (zero, a surrogate, beyond U+10FFFF).
uint32_t characterReference(const char* p, const char* end) {
    // Only a lower-case "x" marks hexadecimal. With "X41" the base stays 10, the parse stops at
    // the "X" and the reference is refused.
    const int base = p < end && *p == 'x' ? 16 : 10;
    if (base == 16) ++p;
    uint32_t c = 0;
    const auto r = std::from_chars(p, end, c, base);
    // Covers no digits at all, a number too large for 32 bits and trailing characters; from_chars
    // takes no sign for an unsigned type, so "-5" fails too.
    if (p == end || r.ec != std::errc() || r.ptr != end) return 0;
    // Control characters other than zero are let through: appendEscaped writes them as references,
    // and such text has to read back.
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return 0;
    return c;
}

// Appends the raw text of an XML text node with its references resolved; false for a stray "&",
// a reference XML does not define, "]]>" or a character XML does not allow.
bool appendResolved(std::string& out, const char* raw) {
    // The five entities XML itself defines; any other name is refused, even one a document type
    // might declare.
    static const struct {
        const char* name;
        char c;
    } kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const char* p = raw; *p; ++p) {
        if (!isXMLChar(static_cast<unsigned char>(*p))) return false;
        if (*p == ']' && std::strncmp(p, "]]>", 3) == 0) return false;
        if (*p != '&') {
            out += *p;
            continue;
        }
        // The search runs to the end of the text, so a stray "&" with a semicolon much later
        // yields a long name that matches no entity and is refused below.
        const char* semicolon = std::strchr(p + 1, ';');
        if (!semicolon) return false;
        const char* name = p + 1;
        const size_t length = static_cast<size_t>(semicolon - name);
        bool known = false;
        // "&#;" has a length of 1, skips this branch and then fails the entity lookup.
        if (length > 1 && name[0] == '#') {
            const uint32_t c = characterReference(name + 1, semicolon);
            if (c == 0) return false;
            appendUTF8(out, c);
            known = true;
        }
        for (const auto& entity : kEntities) {
            if (!known && std::strlen(entity.name) == length && std::strncmp(name, entity.name, length) == 0) {
                out += entity.c;
                known = true;
            }
        }
        if (!known) return false;
        // Continues after the reference without looking at what was appended, so nothing is
        // resolved twice: "&amp;lt;" becomes the four characters "&lt;" and not "<".
        p = semicolon;
    }
    return true;
}

// A document in UTF-16 after its byte-order mark, as UTF-8. XML requires the mark on UTF-16, so a
// document without one is read as UTF-8. False, with the reason, for malformed UTF-16.
bool utf16AsUTF8(const uint8_t* bytes, size_t size, bool bigEndian, std::string& out, std::string& reason) {
    if (size % 2 != 0) {
        reason = "malformed UTF-16 (an odd number of bytes)";
        return false;
    }
    auto unitAt = [&](size_t i) {
        return bigEndian ? static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1])
                         : static_cast<uint32_t>(bytes[i + 1] << 8 | bytes[i]);
    };
    out.clear();
    // A single 2-byte unit takes at most 3 bytes in UTF-8 and a 4-byte pair takes 4, so one and a
    // half times the input is enough.
    out.reserve(size + size / 2);
    for (size_t i = 0; i < size; i += 2) {
        uint32_t c = unitAt(i);
        if (c >= 0xD800 && c < 0xE000) {
            // A low surrogate standing first, or a high one with no full unit after it, sets `low`
            // to 0 and so fails the range test below. The i + 3 bound keeps both bytes of the
            // second unit inside the input.
            const uint32_t low = c < 0xDC00 && i + 3 < size ? unitAt(i + 2) : 0;
            if (low < 0xDC00 || low >= 0xE000) {
                // The position counts from after the byte-order mark, which the caller has already
                // skipped.
                reason = "malformed UTF-16 (an unpaired surrogate at byte " + std::to_string(i) + ")";
                return false;
            }
            // Each half carries 10 bits. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUTF8(out, c);
    }
    return true;
}

// Turns one parsed document into a value tree. The methods that walk elements return false with
// the cause in `_error`, while read() puts its own findings straight into `reason`. Text reaches
// the value readers through text(), so references and forbidden characters are dealt with in one
// place. The document owns its nodes and ends with read(), so results must not hold on to node
// pointers.
class XMLReader {
public:
    bool read(const void* bytes, size_t size, PlistObject& out, std::string& reason) {
        // References are resolved by appendResolved, which refuses what tinyxml2 would let through.
        tinyxml2::XMLDocument doc(false, tinyxml2::PRESERVE_WHITESPACE);
        if (doc.Parse(static_cast<const char*>(bytes), size) != tinyxml2::XML_SUCCESS) {
            reason = std::string("malformed XML (") + doc.ErrorName() + " at line " +
                     std::to_string(doc.ErrorLineNum()) + ")";
            return false;
        }
        // Gives the first element of the document; checkProlog is what refuses a second one.
        const tinyxml2::XMLElement* root = doc.RootElement();
        if (!root) return fail(reason, "no root element");
        if (!checkProlog(doc, reason)) return false;
        const tinyxml2::XMLElement* value = root;
        if (std::strcmp(root->Name(), "plist") == 0) {
            // Needed before stepping to the first child element, since that step passes over text
            // and stray markup in silence.
            if (!checkSeparators(root)) {
                reason = _error;
                return false;
            }
            value = root->FirstChildElement();
            if (!value) return fail(reason, "empty plist element");
            if (value->NextSiblingElement()) return fail(reason, "plist element holds more than one value");
        }
        // Built aside and moved out only at the end, which leaves the caller's `out` as it was on
        // failure. Depth starts at 0 with the value itself, so a plist wrapper does not count as a
        // level.
        PlistObject result;
        if (!readValue(value, 0, result)) {
            reason = _error;
            return false;
        }
        out = std::move(result);
        return true;
    }

private:
    static bool fail(std::string& reason, const char* why) {
        reason = why;
        return false;
    }

    // The first message is kept, so the cause nearest to the fault is the one reported.
    bool fail(const std::string& why, const tinyxml2::XMLNode* at) {
        if (_error.empty()) _error = why + " at line " + std::to_string(at ? at->GetLineNum() : 0);
        return false;
    }

    // What lies outside the root element: declarations, comments, blank text and one document type
    // before the root; nothing else (tinyxml2 takes text before the root and further root elements).
    static bool checkProlog(const tinyxml2::XMLDocument& doc, std::string& reason) {
        // Comments and declarations match none of the three branches below and so pass.
        bool seenRoot = false, seenDoctype = false;
        for (const tinyxml2::XMLNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
            if (n->ToElement()) {
                if (seenRoot) return fail(reason, "malformed XML (more than one root element)");
                seenRoot = true;
            } else if (const tinyxml2::XMLText* t = n->ToText()) {
                // CDATA is refused here even when it is blank, as XML allows it only inside an
                // element.
                if (t->CData() || !trimmed(t->Value()).empty())
                    return fail(reason, "malformed XML (text outside the root element)");
            } else if (const tinyxml2::XMLUnknown* u = n->ToUnknown()) {
                // The value of such a node starts right after "<!", so a document type begins with
                // DOCTYPE. It must come before the root and only once.
                if (seenRoot || seenDoctype || std::strncmp(u->Value(), "DOCTYPE", 7) != 0)
                    return fail(reason, "malformed XML (misplaced <!...> markup)");
                seenDoctype = true;
            }
        }
        return true;
    }

    // Markup XML does not allow inside an element ("<!...>" other than comments and CDATA).
    bool checkContent(const tinyxml2::XMLNode* n, const tinyxml2::XMLElement* parent) {
        // Comments and elements pass; a caller that forbids child elements, such as text(), tests
        // for them first.
        if (n->ToUnknown())
            return fail(std::string("malformed XML (<!...> markup inside <") + parent->Name() + ">)", n);
        return true;
    }

    // The element's text: its text and CDATA children joined with references resolved, comments
    // skipped; a child element, ill-formed text or stray markup is an error.
    bool text(const tinyxml2::XMLElement* e, std::string& out) {
        // An element without children gives an empty string and success, so <string/> is a valid
        // empty string. A comment in the middle leaves no gap: "ab", a comment and "cd" give
        // "abcd".
        out.clear();
        for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
            if (const tinyxml2::XMLText* t = n->ToText()) {
                if (!appendRaw(*t, out)) return false;
            } else if (n->ToElement()) {
                return fail(std::string("unexpected element inside <") + e->Name() + ">", n);
            } else if (!checkContent(n, e)) {
                return false;
            }
        }
        return true;
    }

    // On failure `out` may already hold part of the text; callers give up the whole read then, so
    // the partial text is never used.
    bool appendRaw(const tinyxml2::XMLText& t, std::string& out) {
        if (!t.CData()) {
            if (appendResolved(out, t.Value())) return true;
        } else {
            // CDATA is literal: "&amp;" in it stays five characters. The scan has to reach the
            // terminating zero before anything is added.
            const char* p = t.Value();
            while (*p && isXMLChar(static_cast<unsigned char>(*p))) ++p;
            if (!*p) {
                out += t.Value();
                return true;
            }
        }
        return fail("malformed XML (bad character or reference)", &t);
    }

    // Whether the element holds only blank text and allowed markup besides its elements.
    bool checkSeparators(const tinyxml2::XMLElement* e) {
        for (const tinyxml2::XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
            const tinyxml2::XMLText* t = n->ToText();
            // Text must be blank, and every other node only has to be markup allowed inside an
            // element; child elements are left to the caller's own loop.
            if (t ? !separator(*t, e->Name()) : !checkContent(n, e)) return false;
        }
        return true;
    }

    // Blank text between elements.
    bool separator(const tinyxml2::XMLText& t, const char* container) {
        std::string s;
        // References are resolved before the blank test, so a written-out space such as "&#x20;"
        // still counts as a separator.
        if (!appendRaw(t, s)) return false;
        if (t.CData() || !trimmed(s).empty()) return fail(std::string("text inside <") + container + ">", &t);
        return true;
    }

    bool readInteger(const tinyxml2::XMLElement* e, PlistObject& out) {
        std::string s;
        if (!text(e, s)) return false;
        s = trimmed(s);
        const char* p = s.c_str();
        const char* end = p + s.size();
        bool negative = false;
        // Takes one sign at most. The parse below is unsigned and accepts none, so "--5" is
        // refused.
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        int base = 10;
        // Asks for at least one character after the prefix. A bare "0x" is read as decimal, stops
        // at the "x" and is refused.
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        uint64_t magnitude = 0;
        const auto r = std::from_chars(p, end, magnitude, base);
        // For a number that is too large, from_chars still moves past all its digits, so trailing
        // garbage is caught here before the value is saturated. The first test refuses empty text
        // and a lone sign.
        if (p == end || r.ec == std::errc::invalid_argument || r.ptr != end) return fail("bad integer", e);
        // Up to UINT64_MAX and down to INT64_MIN the value is kept. Beyond: the nearest value that
        // fits, so the rest of the list is kept.
        const bool outOfRange = r.ec == std::errc::result_out_of_range;
        if (!negative) {
            out = PlistObject::unsignedInteger(outOfRange ? std::numeric_limits<uint64_t>::max() : magnitude);
            return true;
        }
        // The magnitude of INT64_MIN, one more than int64_t can hold as a positive number. From
        // there on INT64_MIN is used directly, because negating after the cast works only for
        // smaller magnitudes.
        constexpr uint64_t maxNegative = uint64_t{1} << 63;
        out =
            PlistObject::integer(outOfRange || magnitude >= maxNegative ? std::numeric_limits<int64_t>::min()
                                                                        : -static_cast<int64_t>(magnitude));
        return true;
    }

    bool readReal(const tinyxml2::XMLElement* e, PlistObject& out) {
        std::string s;
        if (!text(e, s)) return false;
        s = trimmed(s);
        const char* p = s.c_str();
        const char* end = p + s.size();
        // from_chars does not accept a leading plus, but appendReal writes "+infinity", so one
        // plus is dropped here. The words for infinity and nan are parsed by from_chars itself.
        if (p < end && *p == '+') ++p;
        if (p < end && *p == '+') return fail("bad real", e);
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        if (p == end || r.ptr != end) return fail("bad real", e);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: the limit it tends to, as the C reader gives.
            const size_t exponent = s.find_first_of("eE");
            // from_chars reports overflow and underflow with the same code, so the sign of the
            // exponent decides: "1e999" becomes infinity, "1e-999" becomes 0 and "-1e-999" becomes
            // negative zero.
            const bool tiny =
                exponent != std::string::npos && exponent + 1 < s.size() && s[exponent + 1] == '-';
            v = tiny ? 0.0 : HUGE_VAL;
            if (s[0] == '-') v = -v;
        } else if (r.ec != std::errc()) {
            return fail("bad real", e);
        }
        out = PlistObject::real64(v);
        return true;
    }

    bool readData(const tinyxml2::XMLElement* e, PlistObject& out) {
        std::string s;
        if (!text(e, s)) return false;
        PlistObject::Bytes bytes;
        // Four characters carry three bytes; blanks and padding only make the reservation a little
        // too large.
        bytes.reserve(s.size() * 3 / 4);
        uint32_t buffer = 0;
        int bits = 0;
        size_t padding = 0;
        for (char c : s) {
            if (isXMLBlank(c)) continue;
            if (c == '=') {
                ++padding;
                continue;
            }
            // strchr would also find the table's terminating zero, giving an index of 64, so a
            // zero character is kept from it.
            const char* at = c ? std::strchr(kBase64Alphabet, c) : nullptr;
            // Once a "=" has been seen, only blanks and further "=" may follow.
            if (!at || padding) return fail("bad base64 data", e);
            // Old bits are never cleared: they move off the top or are cut by the cast to one
            // byte, and only the lowest `bits` bits are still unread. For "TWE=": 19 and 22 give
            // 1238, whose upper 8 bits are 0x4D; adding 4 then yields 0x61, with 2 bits left over.
            buffer = (buffer << 6) | static_cast<uint32_t>(at - kBase64Alphabet);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<uint8_t>(buffer >> bits));
            }
        }
        // Two characters in the last group leave 4 bits and three leave 2, which are dropped. A
        // single one leaves 6, too few for a byte, and is refused. Padding is optional, so "TWE"
        // reads like "TWE=".
        if (padding > 2 || bits >= 6) return fail("bad base64 data", e);
        out = PlistObject::data(std::move(bytes));
        return true;
    }

    bool readDate(const tinyxml2::XMLElement* e, PlistObject& out) {
        std::string s;
        if (!text(e, s)) return false;
        s = trimmed(s);
        // YYYY-MM-DDTHH:MM:SSZ
        auto digits = [&](size_t at, size_t n, unsigned& v) {
            v = 0;
            for (size_t i = at; i < at + n; ++i) {
                if (s[i] < '0' || s[i] > '9') return false;
                v = v * 10 + static_cast<unsigned>(s[i] - '0');
            }
            return true;
        };
        unsigned year, month, day, hour, minute, second;
        // The length is tested first, which makes every fixed position below valid. The separators
        // come next, then the digits, and the ranges last because they use the parsed numbers.
        // Second 60 is accepted for leap seconds and lands on the first second of the next minute.
        if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
            s[19] != 'Z' || !digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) ||
            !digits(11, 2, hour) || !digits(14, 2, minute) || !digits(17, 2, second) || month < 1 ||
            month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
            return fail("bad date", e);
        }
        const int64_t days = daysFromCivil(year, month, day);
        const int64_t unix = days * 86400 + hour * 3600 + minute * 60 + second;
        // Moves the count from 1970 to the 2001 reference date: "2001-01-01T00:00:00Z" is day
        // 11323 and gives exactly 0.
        out = PlistObject::date(static_cast<double>(unix - kReferenceDateUnix));
        return true;
    }

    bool readValue(const tinyxml2::XMLElement* e, int depth, PlistObject& out) {
        // Tested before anything else, so hostile or broken nesting cannot take this recursion
        // further; both containers pass depth + 1 for their children.
        if (depth > kMaxPropertyListDepth) return fail("nesting too deep", e);
        const char* name = e->Name();
        if (std::strcmp(name, "string") == 0) {
            std::string s;
            // String text is not trimmed, unlike numbers and dates: leading and trailing blanks
            // belong to the value.
            if (!text(e, s)) return false;
            out = PlistObject::string(std::move(s));
            return true;
        }
        if (std::strcmp(name, "integer") == 0) return readInteger(e, out);
        if (std::strcmp(name, "real") == 0) return readReal(e, out);
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            std::string s;
            if (!text(e, s)) return false;
            // Blank text is tolerated, so a pair of tags with a line break between them reads like
            // the short form.
            if (!trimmed(s).empty()) return fail(std::string("text inside <") + name + ">", e);
            out = PlistObject::boolean(name[0] == 't');
            return true;
        }
        if (std::strcmp(name, "data") == 0) return readData(e, out);
        if (std::strcmp(name, "date") == 0) return readDate(e, out);
        if (std::strcmp(name, "array") == 0) {
            // The loop below visits elements only and would miss text lying between them, so that
            // is ruled out first.
            if (!checkSeparators(e)) return false;
            PlistObject::Array elements;
            for (const tinyxml2::XMLElement* child = e->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                // The child is read straight into its slot; if that fails, the unfinished array is
                // dropped with this call.
                elements.emplace_back();
                if (!readValue(child, depth + 1, elements.back())) return false;
            }
            out = PlistObject::array(std::move(elements));
            return true;
        }
        if (std::strcmp(name, "dict") == 0) {
            if (!checkSeparators(e)) return false;
            PlistObject::Dictionary entries;
            // Null while a key is expected; otherwise the key still waiting for its value, kept so
            // that an error can give the key's line.
            const tinyxml2::XMLElement* pendingKey = nullptr;
            std::string key;
            for (const tinyxml2::XMLElement* child = e->FirstChildElement(); child;
                 child = child->NextSiblingElement()) {
                if (!pendingKey) {
                    if (std::strcmp(child->Name(), "key") != 0)
                        return fail("dictionary value without a key", child);
                    if (!text(child, key)) return false;
                    pendingKey = child;
                    continue;
                }
                if (std::strcmp(child->Name(), "key") == 0)
                    return fail("dictionary key without a value", pendingKey);
                PlistObject value;
                if (!readValue(child, depth + 1, value)) return false;
                // A repeated key replaces the earlier entry, so the last value in the document
                // wins.
                entries[key] = std::move(value);
                pendingKey = nullptr;
            }
            // Catches a key at the very end, which the loop leaves without having met a value for
            // it.
            if (pendingKey) return fail("dictionary key without a value", pendingKey);
            out = PlistObject::dictionary(std::move(entries));
            return true;
        }
        return fail(std::string("unknown element <") + name + ">", e);
    }

    // Empty until the first failure and never reset, so each document needs a new reader.
    std::string _error;
};

// ---------------------------------------------------------------------------------------------
// Writing

void appendEscaped(std::string& out, const std::string& s) {
    // Text made only of white space would be dropped by the XML reader: write it as character references.
    bool blankOnly = true;
    // Zero characters are passed over because they are not written: a string of zeros and spaces
    // still counts as blank. An empty string keeps the flag set, but the loop below then has
    // nothing to write.
    for (char c : s) {
        if (c != '\0' && !isXMLBlank(c)) {
            blankOnly = false;
            break;
        }
    }
    // The longest reference needed is "&#x20;", six characters and the terminator, since only
    // blanks and control characters are written this way.
    char ref[8];
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0) continue;  // XML cannot hold a zero character
        // A carriage return is included because XML readers turn a literal one into a line feed;
        // as "&#xD;" it survives.
        if (blankOnly || (u < 0x20 && u != '\t' && u != '\n')) {
            std::snprintf(ref, sizeof ref, "&#x%X;", u);
            out += ref;
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            // Needed for text holding "]]>", which appendResolved refuses when it stands
            // unescaped.
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

void appendReal(std::string& out, double v) {
    if (std::isnan(v)) {
        // The sign of a NaN is not kept.
        out += "nan";
    } else if (std::isinf(v)) {
        out += v > 0 ? "+infinity" : "-infinity";
    } else {
        char buffer[64];
        // Produces the shortest text that parses back to the same double, without regard to the
        // locale. It adds no terminating zero, so the end comes from r.ptr.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, r.ptr);
    }
}

void appendDate(std::string& out, double seconds) {
    // Whole seconds, clamped to the years 0000 to 9999 that the text form can hold.
    constexpr double kMin = -63145526400.0;  // 0000-01-01T00:00:00Z
    constexpr double kMax = 252423993599.0;  // 9999-12-31T23:59:59Z
    // Rounds down and not toward zero, so half a second before the reference date falls in the
    // last second of 2000. NaN becomes the reference date itself.
    double s = std::isnan(seconds) ? 0 : std::floor(seconds);
    // Must precede the cast below, as converting an infinite or oversized double to an integer is
    // undefined.
    s = std::min(std::max(s, kMin), kMax);
    const int64_t unix = static_cast<int64_t>(s) + kReferenceDateUnix;
    int64_t days = unix / 86400;
    int64_t rest = unix % 86400;
    // Division truncates toward zero, so a time before 1970 can leave a negative rest. For -1, day
    // 0 and rest -1 become day -1 and rest 86399, which is 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[32];
    // The clamp keeps the year within four digits, so the text has exactly the 20 characters
    // readDate asks for.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(year), month, day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    out += buffer;
}

void appendBase64(std::string& out, const PlistObject::Bytes& bytes, int depth) {
    std::string encoded;
    // Rounds up to whole groups: 2 bytes take 4 characters, and so do 3.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t a = bytes[i];
        // Bytes past the end count as zero bits, and the characters made only of them are replaced
        // by "=" below. 0x4D 0x61 gives the values 19, 22 and 4, hence "TWE=".
        const uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t v = (a << 16) | (b << 8) | c;
        encoded += kBase64Alphabet[(v >> 18) & 63];
        encoded += kBase64Alphabet[(v >> 12) & 63];
        encoded += i + 1 < bytes.size() ? kBase64Alphabet[(v >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? kBase64Alphabet[v & 63] : '=';
    }
    constexpr size_t kLine = 68;
    // Short data stays on one line with its tags. Longer data is cut into indented lines, which
    // readData can take because it skips blanks.
    if (encoded.size() <= kLine) {
        out += encoded;
        return;
    }
    for (size_t i = 0; i < encoded.size(); i += kLine) {
        out += '\n';
        out.append(static_cast<size_t>(depth), '\t');
        out.append(encoded, i, kLine);
    }
    // Puts the closing tag on its own line, level with the opening one.
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
}

// Writes its own indentation and final line break, so containers only add their tags around the
// calls. The recursion has no limit here; a caller with a tree of unknown depth should test it
// with isWithinPropertyListDepth first, as writePropertyListToFile does.
void appendValue(std::string& out, const PlistObject& o, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
    switch (o.type()) {
        case PlistObject::Type::String:
            out += "<string>";
            appendEscaped(out, o.stringValue());
            out += "</string>\n";
            break;
        case PlistObject::Type::Boolean:
            out += o.boolValue() ? "<true/>\n" : "<false/>\n";
            break;
        case PlistObject::Type::Integer:
            // The two accessors cover the two halves of the range, and readInteger parses both
            // ends: 18446744073709551615 as unsigned and -9223372036854775808 as signed.
            out += "<integer>" +
                   (o.isUnsignedInteger() ? std::to_string(o.unsignedIntegerValue())
                                          : std::to_string(o.integerValue())) +
                   "</integer>\n";
            break;
        case PlistObject::Type::Real32:
        case PlistObject::Type::Real64:
            // A Real32 is written as the exact double it holds, so reading it back as a double and
            // narrowing gives the same float.
            out += "<real>";
            appendReal(out, o.doubleValue());
            out += "</real>\n";
            break;
        case PlistObject::Type::Data:
            out += "<data>";
            appendBase64(out, o.dataValue(), depth);
            out += "</data>\n";
            break;
        case PlistObject::Type::Date:
            out += "<date>";
            appendDate(out, o.dateValue());
            out += "</date>\n";
            break;
        case PlistObject::Type::Dictionary: {
            const auto& entries = o.dictionaryValue();
            // The short form reads back as an empty dictionary, as readValue finds no child
            // elements in it.
            if (entries.empty()) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, value] : entries) {
                out.append(static_cast<size_t>(depth + 1), '\t');
                out += "<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                // The value goes on the line after its key at the same indentation; readValue
                // relies on this strict alternation of key and value.
                appendValue(out, value, depth + 1);
            }
            out.append(static_cast<size_t>(depth), '\t');
            out += "</dict>\n";
            break;
        }
        case PlistObject::Type::Array: {
            const auto& elements = o.arrayValue();
            if (elements.empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const auto& element : elements) appendValue(out, element, depth + 1);
            out.append(static_cast<size_t>(depth), '\t');
            out += "</array>\n";
            break;
        }
    }
}

}  // namespace

bool decodeXMLPropertyList(const void* bytes, size_t size, PlistObject& out, std::string* reason) {
    std::string why;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    std::string utf8;  // the document, when it came in UTF-16
    bool readable = true;
    if (!bytes || size == 0) {
        why = "empty";
        readable = false;
    } else if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        // The order of the two mark bytes gives the byte order, FE first meaning big-endian. The
        // mark itself is not passed on.
        readable = utf16AsUTF8(b + 2, size - 2, b[0] == 0xFE, utf8, why);
        // From here `bytes` points into `utf8`, which therefore has to stay alive and unchanged
        // until the reader is done.
        bytes = utf8.data();
        size = utf8.size();
    }
    XMLReader reader;
    // After a failed conversion the parser is not run, so `why` keeps the UTF-16 reason. `out` can
    // be passed straight on, since read() assigns it only on success.
    if (readable && reader.read(bytes, size, out, why)) return true;
    if (reason) *reason = why;
    return false;
}

std::string propertyListXML(const PlistObject& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // Depth 0 puts the root value level with the plist tag, not one step inside it.
    appendValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace ember::host

/*
 * Implements a tagged value in which the type decides which payload field counts. Factories set
 * the tag and its payload, the numeric views convert from whatever the tag says, and the payload
 * getters fall back to a shared empty value on a mismatch. Dictionaries and arrays hang off owning
 * pointers, where null means empty; the mutable accessors allocate them on demand, and set() and
 * append() go through those accessors.
 */
#include "ember/platform/host/PlistObject.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace ember::host {

namespace {

// The getters return references, so their fallback for a wrong type needs storage that outlives
// the call.
const std::string kEmptyString;
const PlistObject::Bytes kEmptyBytes;
const PlistObject::Dictionary kEmptyDictionary;
const PlistObject::Array kEmptyArray;

template <typename Int>
Int saturate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    // INT64_MAX has no exact double: `hi` rounds up to 2^63, which no longer fits. Testing with >=
    // catches that value before the cast, where an out-of-range double would be undefined
    // behaviour.
    if (value <= lo) return std::numeric_limits<Int>::min();
    if (value >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The leading decimal text of a string, as a number object made from it would read it.
const char* skipBlanks(const std::string& s) {
    // The terminating null is not a blank, so the loop stops at the end of an empty or all-blank
    // string.
    const char* p = s.c_str();
    while (isBlank(*p)) ++p;
    return p;
}

int64_t leadingInteger(const std::string& s) {
    const char* p = skipBlanks(s);
    const char* end = s.c_str() + s.size();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // Tests before multiplying, so the magnitude never wraps. At 1844674407370955161 a further
        // digit 5 still fits and gives exactly the 64-bit maximum, while a 6 lowers the bound to
        // 1844674407370955160 and counts as overflow.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            overflow = true;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // The negative side reaches one further than the positive. A magnitude of 2^63 is
        // INT64_MIN itself and is returned directly, because it cannot be cast to a positive
        // int64_t and then negated.
        if (overflow || magnitude > maxPositive + 1) return std::numeric_limits<int64_t>::min();
        return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
    }
    if (overflow || magnitude > maxPositive) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

double leadingReal(const std::string& s) {
    const char* p = skipBlanks(s);
    const char* end = s.c_str() + s.size();
    // from_chars takes a leading minus but not a plus.
    if (p < end && *p == '+') ++p;
    double value = 0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow: decide by the exponent's sign.
        const std::string text(p, static_cast<size_t>(result.ptr - p));
        const size_t e = text.find_first_of("eE");
        const bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        const bool negative = !text.empty() && text[0] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    // Text with no number at its start, such as "abc" or "", ends here with an error code and
    // gives 0.
    return result.ec == std::errc() ? value : 0;
}

// Looks at one deciding character: "-007" skips the sign and zeros and is true by its 7, "0.5"
// stops at the point and is false.
bool leadingBool(const std::string& s) {
    const char* p = skipBlanks(s);
    if (*p == '+' || *p == '-') ++p;
    while (*p == '0') ++p;
    return *p == 'Y' || *p == 'y' || *p == 'T' || *p == 't' || (*p >= '1' && *p <= '9');
}

}  // namespace

PlistObject::PlistObject() = default;

PlistObject::PlistObject(const PlistObject& other)
    : _type(other._type),
      _boolean(other._boolean),
      _integer(other._integer),
      _unsigned(other._unsigned),
      _real(other._real),
      _string(other._string),
      _data(other._data),
      _dictionary(other._dictionary ? std::make_unique<Dictionary>(*other._dictionary) : nullptr),
      _array(other._array ? std::make_unique<Array>(*other._array) : nullptr) {}

// The source keeps its type but loses its containers, so a moved-from dictionary or array reads as
// empty.
PlistObject::PlistObject(PlistObject&& other) noexcept = default;

PlistObject& PlistObject::operator=(const PlistObject& other) {
    if (this != &other) {
        // Copies in full before the old contents are released, so a value can be assigned from an
        // entry of its own dictionary or array. If the copy throws, this object is unchanged.
        PlistObject copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PlistObject& PlistObject::operator=(PlistObject&& other) noexcept = default;

PlistObject::~PlistObject() = default;

// Clears every payload, not just the old type's, so nothing stale remains under the new tag.
void PlistObject::reset(Type type) {
    _type = type;
    _boolean = false;
    _integer = 0;
    _unsigned = false;
    _real = 0;
    _string.clear();
    _data.clear();
    _dictionary.reset();
    _array.reset();
}

PlistObject PlistObject::string(std::string text) {
    PlistObject o;
    o._type = Type::String;
    o._string = std::move(text);
    return o;
}

PlistObject PlistObject::boolean(bool value) {
    PlistObject o;
    o._type = Type::Boolean;
    o._boolean = value;
    return o;
}

PlistObject PlistObject::integer(int64_t value) {
    PlistObject o;
    o._type = Type::Integer;
    o._integer = value;
    return o;
}

PlistObject PlistObject::unsignedInteger(uint64_t value) {
    // Stores the bits as they are: 2^63 is held as INT64_MIN with the flag set, while 5 comes out
    // identical to integer(5) and compares equal to it.
    PlistObject o = integer(static_cast<int64_t>(value));
    o._unsigned = value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return o;
}

PlistObject PlistObject::real32(float value) {
    PlistObject o;
    o._type = Type::Real32;
    o._real = value;
    return o;
}

PlistObject PlistObject::real64(double value) {
    PlistObject o;
    o._type = Type::Real64;
    o._real = value;
    return o;
}

PlistObject PlistObject::data(Bytes bytes) {
    PlistObject o;
    o._type = Type::Data;
    o._data = std::move(bytes);
    return o;
}

PlistObject PlistObject::data(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    // With size 0 the pointer is not used, so null is fine there.
    return data(size ? Bytes(p, p + size) : Bytes());
}

PlistObject PlistObject::date(double secondsSinceReferenceDate) {
    PlistObject o;
    o._type = Type::Date;
    o._real = secondsSinceReferenceDate;
    return o;
}

PlistObject PlistObject::dictionary(Dictionary entries) {
    PlistObject o;
    o._type = Type::Dictionary;
    // An empty dictionary allocates nothing and has the same form as a default-constructed object.
    // Code that follows the pointer must therefore check it for null first.
    if (!entries.empty()) o._dictionary = std::make_unique<Dictionary>(std::move(entries));
    return o;
}

PlistObject PlistObject::array(Array elements) {
    PlistObject o;
    o._type = Type::Array;
    if (!elements.empty()) o._array = std::make_unique<Array>(std::move(elements));
    return o;
}

bool PlistObject::boolValue() const {
    switch (_type) {
        case Type::Boolean:
            return _boolean;
        case Type::Integer:
            return _integer != 0;
        case Type::Real32:
        case Type::Real64:
            return _real != 0;  // NaN counts as true, as a C conversion would
        case Type::String:
            return leadingBool(_string);
        default:
            return false;
    }
}

int32_t PlistObject::intValue() const {
    switch (_type) {
        case Type::Integer:
            // Integers wrap where the other kinds clamp: the integer 4294967301 (2^32 + 5) gives
            // 5, but the same number as a real or as text gives 2147483647.
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(_integer)));
        case Type::Real32:
        case Type::Real64:
            return saturate<int32_t>(_real);
        case Type::String: {
            const int64_t v = leadingInteger(_string);
            return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN));
        }
        default:
            return _type == Type::Boolean && _boolean ? 1 : 0;
    }
}

int64_t PlistObject::integerValue() const {
    switch (_type) {
        case Type::Integer:
            return _integer;
        case Type::Real32:
        case Type::Real64:
            return saturate<int64_t>(_real);
        case Type::String:
            return leadingInteger(_string);
        default:
            return _type == Type::Boolean && _boolean ? 1 : 0;
    }
}

uint64_t PlistObject::unsignedIntegerValue() const {
    if (_type == Type::Integer) return static_cast<uint64_t>(_integer);
    if (isReal()) {
        // Negative reals give 0, unlike negative integers, which the line above passes on bit for
        // bit.
        if (std::isnan(_real) || _real <= 0) return 0;
        constexpr double limit = 18446744073709551616.0;  // 2^64
        return _real >= limit ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(_real);
    }
    // Text and booleans are read as signed first, so "-1" gives 18446744073709551615.
    return static_cast<uint64_t>(integerValue());
}

float PlistObject::floatValue() const {
    return static_cast<float>(doubleValue());
}

double PlistObject::doubleValue() const {
    switch (_type) {
        case Type::Integer:
            // Without the flag, a stored 2^63 would come out as -2^63.
            return _unsigned ? static_cast<double>(static_cast<uint64_t>(_integer))
                             : static_cast<double>(_integer);
        case Type::Real32:
        case Type::Real64:
            return _real;
        case Type::String:
            return leadingReal(_string);
        default:
            return _type == Type::Boolean && _boolean ? 1 : 0;
    }
}

const std::string& PlistObject::stringValue() const {
    return _type == Type::String ? _string : kEmptyString;
}

const PlistObject::Bytes& PlistObject::dataValue() const {
    return _type == Type::Data ? _data : kEmptyBytes;
}

double PlistObject::dateValue() const {
    // Dates share their field with reals, so the type check keeps a plain real from passing as a
    // date.
    return _type == Type::Date ? _real : 0;
}

const PlistObject::Dictionary& PlistObject::dictionaryValue() const {
    return _type == Type::Dictionary && _dictionary ? *_dictionary : kEmptyDictionary;
}

const PlistObject::Array& PlistObject::arrayValue() const {
    return _type == Type::Array && _array ? *_array : kEmptyArray;
}

PlistObject::Dictionary& PlistObject::mutableDictionary() {
    if (_type != Type::Dictionary) reset(Type::Dictionary);
    if (!_dictionary) _dictionary = std::make_unique<Dictionary>();
    return *_dictionary;
}

PlistObject::Array& PlistObject::mutableArray() {
    if (_type != Type::Array) reset(Type::Array);
    if (!_array) _array = std::make_unique<Array>();
    return *_array;
}

// The pointer refers into the map: it survives adding other keys, but not removing this one or
// giving the object another value.
const PlistObject* PlistObject::find(const std::string& key) const {
    if (_type != Type::Dictionary || !_dictionary) return nullptr;
    const auto it = _dictionary->find(key);
    return it == _dictionary->end() ? nullptr : &it->second;
}

// Taking the value by copy matters when it comes from this object: it is complete before a change
// of type discards the old contents.
void PlistObject::set(const std::string& key, PlistObject value) {
    mutableDictionary()[key] = std::move(value);
}

bool PlistObject::remove(const std::string& key) {
    if (_type != Type::Dictionary || !_dictionary) return false;
    return _dictionary->erase(key) > 0;
}

// By value for the same reason as in set(), and because growing the array may move the elements a
// reference would point to.
void PlistObject::append(PlistObject value) {
    mutableArray().push_back(std::move(value));
}

bool PlistObject::operator==(const PlistObject& other) const {
    if (_type != other._type) return false;
    switch (_type) {
        case Type::String:
            return _string == other._string;
        case Type::Boolean:
            return _boolean == other._boolean;
        case Type::Integer:
            // -1 and 18446744073709551615 have the same 64 bits; only the flag tells them apart.
            return _integer == other._integer && _unsigned == other._unsigned;
        case Type::Real32:
        case Type::Real64:
        case Type::Date:
            return _real == other._real;
        case Type::Data:
            return _data == other._data;
        case Type::Dictionary:
            // Compares through the getters so that a null pointer equals an allocated but empty
            // dictionary, as is left after removing the last key.
            return dictionaryValue() == other.dictionaryValue();
        case Type::Array:
            return arrayValue() == other.arrayValue();
    }
    return false;
}

}  // namespace ember::host

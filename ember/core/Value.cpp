/*
 * Keeps one value in a union beside a type tag, and copies, converts and prints it. The tag
 * decides which union member may be read, so both must change together. Strings and containers sit
 * behind pointers that belong to one value: copying goes through reset, which supplies an empty
 * payload of the right type to fill, while moving hands the pointer over and empties the source.
 * Containers hold further values, so copying, freeing and rendering recurse through them.
 * Conversions return results of their own, whereas the container accessors return references into
 * the payload or to an empty substitute.
 */
#include "ember/core/Value.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ember/core/CLocale.h"
#include "ember/core/StringUtils.h"

namespace ember {

namespace {

// The types whose payload can itself hold values, so that the source of an assignment may lie
// inside the target. STRING also owns memory but cannot contain a value, so it is left out.
bool ownsContainer(Value::Type type) {
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

// Truncation toward zero that stays defined for every float: out-of-range values saturate and NaN
// gives 0.
int truncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return INT_MAX;
    // The bound is one below INT_MIN because the cast drops the fraction: -2147483648.5 still fits
    // and becomes -2147483648. Likewise 2147483647.9 passes the upper test and becomes 2147483647.
    if (v <= -2147483649.0) return INT_MIN;
    return static_cast<int>(v);
}

// The C atoi, with the overflow it leaves undefined saturated instead.
int textToInt(const std::string& text) {
    locale_t c = cLocale();
    // Parsing stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives
    // 0. Where long has 64 bits, "3000000000" is parsed in full and then limited to INT_MAX below.
    const long v = c ? strtol_l(text.c_str(), nullptr, 10, c) : std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The format must take exactly one double. With "%.7f", 0.5 becomes "0.5000000"; trailing zeros
// are kept.
std::string fixedPoint(double v, const char* format) {
    // Room for the longest double in fixed-point notation (309 integer digits) with 16 decimals.
    char buffer[400];
    int n;
    {
        // The guard lives only for this block, around the one call whose decimal separator depends
        // on the locale.
        ScopedCLocale cLocale;
        n = std::snprintf(buffer, sizeof buffer, format, v);
    }
    if (n < 0) return std::string();
    // snprintf returns the length the full text would need, which can exceed what was written, so
    // the count is limited to the characters really in the buffer.
    return std::string(buffer,
                       static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

// The depth must not be negative: the cast would turn it into an enormous count.
void appendTabs(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction

void Value::zeroPayload() {
    // Clears the whole union and not just one member, so number members then read as zero and
    // pointer members as null. This is what lets reset leave numeric types without a case of their
    // own.
    std::memset(&_field, 0, sizeof _field);
}

Value::Value() : _type(Type::NONE) {
    zeroPayload();
}

Value::Value(unsigned char v) : _type(Type::BYTE) {
    zeroPayload();
    _field.byteVal = v;
}

Value::Value(int v) : _type(Type::INTEGER) {
    zeroPayload();
    _field.intVal = v;
}

Value::Value(float v) : _type(Type::FLOAT) {
    zeroPayload();
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE) {
    zeroPayload();
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN) {
    zeroPayload();
    _field.boolVal = v;
}

Value::Value(const char* v) : _type(Type::STRING) {
    zeroPayload();
    // Building a std::string from a null pointer is undefined, hence the substitution.
    _field.strVal = new std::string(v ? v : "");
}

Value::Value(const std::string& v) : _type(Type::STRING) {
    zeroPayload();
    _field.strVal = new std::string(v);
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR) {
    zeroPayload();
    _field.vectorVal = new ValueVector(v);
}

Value::Value(const ValueMap& v) : _type(Type::MAP) {
    zeroPayload();
    _field.mapVal = new ValueMap(v);
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) {
    zeroPayload();
    _field.intKeyMapVal = new ValueMapIntKey(v);
}

// Starts as NONE so that the assignment finds nothing to free and takes its plain path. That also
// ends the recursion, as the assignment itself uses this constructor for its temporary copy.
Value::Value(const Value& other) : _type(Type::NONE) {
    zeroPayload();
    *this = other;
}

Value::Value(Value&& other) noexcept : _type(Type::NONE) {
    zeroPayload();
    *this = std::move(other);
}

Value::~Value() {
    clear();
}

// ---------------------------------------------------------------------------------------------------
// Assignment and clearing

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;

    if (ownsContainer(_type)) {
        // other may be an element of the container about to be replaced: copy it out before
        // anything is freed.
        Value copy(other);
        // With equal types the container object stays and only its contents are exchanged, so a
        // reference obtained from asValueVector or asValueMap still refers to this value's
        // container. With different types the move assignment replaces the payload and such
        // references dangle.
        if (_type == copy._type) {
            switch (_type) {
                case Type::VECTOR:
                    *_field.vectorVal = std::move(*copy._field.vectorVal);
                    break;
                case Type::MAP:
                    *_field.mapVal = std::move(*copy._field.mapVal);
                    break;
                // INT_KEY_MAP is the one container type left here.
                default:
                    *_field.intKeyMapVal = std::move(*copy._field.intKeyMapVal);
                    break;
            }
        } else {
            *this = std::move(copy);
        }
        return *this;
    }

    // After this the tag matches other's and any pointer is non-null, so the cases below can
    // assign through it. A string assigned to a string reuses the existing object.
    reset(other._type);
    switch (other._type) {
        case Type::BYTE:
            _field.byteVal = other._field.byteVal;
            break;
        case Type::BOOLEAN:
            _field.boolVal = other._field.boolVal;
            break;
        case Type::INTEGER:
            _field.intVal = other._field.intVal;
            break;
        case Type::FLOAT:
            _field.floatVal = other._field.floatVal;
            break;
        case Type::DOUBLE:
            _field.doubleVal = other._field.doubleVal;
            break;
        case Type::STRING:
            *_field.strVal = *other._field.strVal;
            break;
        // Copying a container copies its elements through the Value copy constructor, which makes
        // the copy deep at every level.
        case Type::VECTOR:
            *_field.vectorVal = *other._field.vectorVal;
            break;
        case Type::MAP:
            *_field.mapVal = *other._field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            *_field.intKeyMapVal = *other._field.intKeyMapVal;
            break;
        case Type::NONE:
            break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Take the payload first: other may live inside what clear() frees.
    const auto field = other._field;
    const Type type = other._type;
    // other is made NONE before clear() runs. If it is an element of the container being freed,
    // its destructor then finds nothing to delete and the payload taken above survives.
    other.zeroPayload();
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

// Deleting a container destroys its elements, which clear themselves in turn. Since the value ends
// as NONE with a zeroed payload, a second call does nothing.
void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    zeroPayload();
    _type = Type::NONE;
}

void Value::reset(Type type) {
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey();
            break;
        // Numeric types and NONE need no allocation; the payload zeroed by clear() is already
        // their empty state.
        default:
            break;
    }
    // The tag is set last: if an allocation above throws, the value remains a valid NONE.
    _type = type;
}

// ---------------------------------------------------------------------------------------------------
// Conversions

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return truncateToInt(_field.floatVal);
        case Type::DOUBLE:
            return truncateToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return textToInt(*_field.strVal);
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // A float holds integers exactly only up to 16777216, so 16777217 comes back as
            // 16777216.
            return static_cast<float>(_field.intVal);
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING:
            return static_cast<float>(atofTrimmed(_field.strVal->c_str()));
        default:
            return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return atofTrimmed(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only these two exact spellings are false. The text is not parsed as a number, so
            // "0.0" and "False" both give true.
            return *_field.strVal != "0" && *_field.strVal != "false";
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE:
            // A byte is taken as a character code, not as a number: 65 gives "A", while the
            // integer 65 gives "65".
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::FLOAT:
            return fixedPoint(_field.floatVal, "%.7f");
        case Type::DOUBLE:
            return fixedPoint(_field.doubleVal, "%.16f");
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::STRING:
            return *_field.strVal;
        default:
            return std::string();
    }
}

// ---------------------------------------------------------------------------------------------------
// Payload access

namespace {

// One constant object per container type, built on first use and shared by all threads, which
// works because callers can only read it.
template <typename Container>
const Container& sharedEmpty() {
    static const Container empty;
    return empty;
}

// There is one object per container type and thread, so two mismatched calls on a thread return
// the same container, and the second wipes what was written through the first.
template <typename Container>
Container& scratchEmpty() {
    thread_local Container scratch;
    scratch.clear();
    return scratch;
}

}  // namespace

ValueVector& Value::asValueVector() {
    return _type == Type::VECTOR ? *_field.vectorVal : scratchEmpty<ValueVector>();
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : sharedEmpty<ValueVector>();
}

ValueMap& Value::asValueMap() {
    return _type == Type::MAP ? *_field.mapVal : scratchEmpty<ValueMap>();
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : sharedEmpty<ValueMap>();
}

// ---------------------------------------------------------------------------------------------------
// Description

std::string Value::getDescription() const {
    std::string out = "\n";
    render(0, out);
    return out;
}

// Writes the value at the given nesting depth and ends with a line break. A vector of 1 and "a" at
// depth 0 gives four lines: an opening bracket, "0: 1" and "1: a" behind one tab each, and the
// closing bracket.
void Value::render(int depth, std::string& out) const {
    const char* open = nullptr;
    const char* close = nullptr;
    switch (_type) {
        case Type::VECTOR:
            open = "[\n", close = "]\n";
            break;
        case Type::MAP:
        case Type::INT_KEY_MAP:
            open = "{\n", close = "}\n";
            break;
        default:
            out += asString();
            out += '\n';
            return;
    }

    // A nested container starts on the line after its key or index.
    if (depth > 0) out += '\n';
    appendTabs(out, depth);
    out += open;
    // The key is indented one level deeper than the brackets, and the value gets that same depth,
    // so a nested container's brackets line up with its key.
    auto entry = [&](const std::string& key, const Value& value) {
        appendTabs(out, depth + 1);
        out += key;
        out += ": ";
        value.render(depth + 1, out);
    };
    if (_type == Type::VECTOR) {
        int i = 0;
        for (const Value& element : *_field.vectorVal) entry(std::to_string(i++), element);
    } else if (_type == Type::MAP) {
        // Entries follow the hash map's order, so equal maps can give different texts.
        for (const auto& item : *_field.mapVal) entry(item.first, item.second);
    } else {
        for (const auto& item : *_field.intKeyMapVal) entry(std::to_string(item.first), item.second);
    }
    appendTabs(out, depth);
    out += close;
}

}  // namespace ember

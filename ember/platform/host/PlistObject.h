#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ember::host {

// One property-list value: string, boolean, integer, real (kept as written: 32-bit float or 64-bit
// double), data, date, dictionary or array. A plain value type: copies are deep.
class PlistObject {
public:
    enum class Type : uint8_t { String, Boolean, Integer, Real32, Real64, Data, Date, Dictionary, Array };

    using Bytes = std::vector<uint8_t>;
    // Keys sorted (byte order), so written dictionaries come out in a stable order.
    using Dictionary = std::map<std::string, PlistObject>;
    using Array = std::vector<PlistObject>;

    // An empty dictionary.
    PlistObject();
    PlistObject(const PlistObject& other);
    PlistObject(PlistObject&& other) noexcept;
    PlistObject& operator=(const PlistObject& other);
    PlistObject& operator=(PlistObject&& other) noexcept;
    ~PlistObject();

    static PlistObject string(std::string text);
    static PlistObject boolean(bool value);
    static PlistObject integer(int64_t value);
    // Above INT64_MAX the value is kept as an unsigned 64-bit integer; below, the same as integer().
    static PlistObject unsignedInteger(uint64_t value);
    static PlistObject real32(float value);
    static PlistObject real64(double value);
    static PlistObject data(Bytes bytes);
    static PlistObject data(const void* bytes, size_t size);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PlistObject date(double secondsSinceReferenceDate);
    static PlistObject dictionary(Dictionary entries = {});
    static PlistObject array(Array elements = {});

    Type type() const { return _type; }
    bool isString() const { return _type == Type::String; }
    bool isBoolean() const { return _type == Type::Boolean; }
    bool isInteger() const { return _type == Type::Integer; }
    // An integer above INT64_MAX, which only unsignedIntegerValue() gives whole.
    bool isUnsignedInteger() const { return _type == Type::Integer && _unsigned; }
    bool isReal() const { return _type == Type::Real32 || _type == Type::Real64; }
    // Boolean, integer or real.
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isData() const { return _type == Type::Data; }
    bool isDate() const { return _type == Type::Date; }
    bool isDictionary() const { return _type == Type::Dictionary; }
    bool isArray() const { return _type == Type::Array; }

    // Numeric views, as a number object answers them. Numbers convert among themselves (reals to
    // integers truncate toward zero, saturating; NaN gives 0). A string answers from its leading
    // decimal text ("12abc" -> 12); a string's boolValue is true when its first character after
    // blanks, a sign and leading zeros is Y, y, T, t or 1-9. Anything else answers 0 / false.
    bool boolValue() const;
    int32_t intValue() const;  // an integer wider than 32 bits keeps its low 32 bits
    int64_t integerValue() const;           // an integer above INT64_MAX keeps its 64 bits, read as signed
    uint64_t unsignedIntegerValue() const;  // a negative integer keeps its 64 bits, read as unsigned
    float floatValue() const;
    double doubleValue() const;

    // The payloads; an empty one when the object is of another type.
    const std::string& stringValue() const;
    const Bytes& dataValue() const;
    double dateValue() const;  // seconds since 2001-01-01 00:00:00 UTC; 0 for non-dates
    const Dictionary& dictionaryValue() const;
    const Array& arrayValue() const;

    // Mutable containers; calling them on another type first turns the object into an empty one.
    Dictionary& mutableDictionary();
    Array& mutableArray();

    // Dictionary helpers: null / no-op when the object is not a dictionary.
    const PlistObject* find(const std::string& key) const;
    void set(const std::string& key, PlistObject value);  // turns a non-dictionary into one first
    bool remove(const std::string& key);
    // Array helper: turns a non-array into an empty array first.
    void append(PlistObject value);

    // Deep equality; types must match exactly (Real32 1.5 differs from Real64 1.5). Reals compare
    // by value, so a NaN never equals anything.
    bool operator==(const PlistObject& other) const;
    bool operator!=(const PlistObject& other) const { return !(*this == other); }

private:
    void reset(Type type);

    Type _type = Type::Dictionary;
    bool _boolean = false;
    // The integer's 64 bits; _unsigned when they hold a value above INT64_MAX.
    int64_t _integer = 0;
    bool _unsigned = false;
    double _real = 0;  // reals (a Real32 holds a float value exactly) and dates
    std::string _string;
    Bytes _data;
    std::unique_ptr<Dictionary> _dictionary;
    std::unique_ptr<Array> _array;
};

}  // namespace ember::host

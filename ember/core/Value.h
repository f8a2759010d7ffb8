#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ember {

class Value;

using ValueVector = std::vector<Value>;
// Iteration order is the hash map's; a lookup of a missing key through operator[] inserts a NONE value.
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// The engine's tagged value. Strings, vectors and maps are owned by the value and copied deeply.
class Value {
public:
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives the empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(const ValueVector& v);
    explicit Value(const ValueMap& v);
    explicit Value(const ValueMapIntKey& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    // Leaves other NONE.
    Value& operator=(Value&& other) noexcept;

    Type getType() const { return _type; }

    // Conversions; none changes the value. Types that have no sensible conversion give 0, 0.0, false
    // or the empty string. Numbers are read and written in the "C" locale.
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The owned container, without conversion. On a value of another type these give an empty
    // container instead: the read-only forms a shared one, the mutable forms a per-thread scratch
    // container that is emptied on every such call and is not part of the value.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;

    // A line break, then the value rendered as indented text.
    std::string getDescription() const;

    // Frees the owned payload and makes the value NONE.
    void clear();
    // Makes the value hold an empty payload of the given type (zero, or a new empty string, vector or
    // map). Nothing happens when the value already has that type: the owned object stays.
    void reset(Type type);

private:
    void zeroPayload();
    void render(int depth, std::string& out) const;

    union {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } _field;
    Type _type;
};

}  // namespace ember

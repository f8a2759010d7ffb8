#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "ember/core/Clonable.h"
#include "ember/core/Ref.h"

namespace ember {

class DataVisitor;

// A reference-counted string.
class StringObject : public Ref, public Clonable {
public:
    // Longest text that formatting keeps; a longer result is cut.
    static constexpr size_t kMaxFormattedLength = 100 * 1024 - 1;

    StringObject() = default;
    explicit StringObject(const std::string& text);
    ~StringObject() override;

    static StringObject* create(const std::string& text);
    // printf-style; keeps at most kMaxFormattedLength bytes.
    static StringObject* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the text with the formatted one; false (text unchanged) when out of memory or when the
    // format is invalid.
    bool initWithFormatList(const char* format, va_list args);

    const char* getCString() const { return _string.c_str(); }

    // True for another string with the same bytes; false for null and for objects that are not
    // strings.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(DataVisitor& visitor) const;
    // A new autoreleased string with the same text.
    StringObject* clone() const override;

private:
    std::string _string;
};

}  // namespace ember

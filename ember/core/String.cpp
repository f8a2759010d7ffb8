/*
 * Builds, formats, compares and copies reference-counted strings. The factories allocate without
 * throwing and return autoreleased objects, so a caller that keeps one has to retain it.
 * createWithFormat starts from an empty string and lets initWithFormatList fill it through a
 * temporary heap buffer.
 */
#include "ember/core/String.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "ember/core/DataVisitor.h"
#include "ember/core/Log.h"

namespace ember {

StringObject::StringObject(const std::string& text) : _string(text) {}

StringObject::~StringObject() {
    _string.clear();
}

StringObject* StringObject::create(const std::string& text) {
    auto* string = new (std::nothrow) StringObject(text);
    if (string) string->autorelease();
    return string;
}

StringObject* StringObject::createWithFormat(const char* format, ...) {
    StringObject* string = create("");
    if (!string) return nullptr;
    va_list args;
    va_start(args, format);
    // If formatting fails, the string stays empty and is still returned; null means only that the
    // object could not be allocated.
    string->initWithFormatList(format, args);
    va_end(args);
    return string;
}

bool StringObject::initWithFormatList(const char* format, va_list args) {
    constexpr size_t kBufferSize = kMaxFormattedLength + 1;
    char* buffer = static_cast<char*>(std::malloc(kBufferSize));
    if (!buffer) return false;
    // vsnprintf leaves the list it reads indeterminate, so it gets a copy and the caller's list
    // stays usable.
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer, kBufferSize, format ? format : "", copy);
    va_end(copy);
    if (written < 0) {
        log("StringObject::initWithFormatList: invalid format \"%.200s\"", format ? format : "");
        std::free(buffer);
        return false;
    }
    // Replaced only after formatting succeeded, so an argument may point into the current text.
    _string = buffer;
    std::free(buffer);
    return true;
}

bool StringObject::isEqual(const Ref* object) const {
    const auto* other = dynamic_cast<const StringObject*>(object);
    return other && other->_string == _string;
}

void StringObject::acceptVisitor(DataVisitor& visitor) const {
    visitor.visit(this);
}

StringObject* StringObject::clone() const {
    return create(_string);
}

}  // namespace ember

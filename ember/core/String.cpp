#include "ember/core/String.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "ember/core/DataVisitor.h"
#include "ember/core/Log.h"

namespace ember {

__String::__String(const std::string& text) : _string(text) {}

__String::~__String() {
    _string.clear();
}

__String* __String::create(const std::string& text) {
    auto* string = new (std::nothrow) __String(text);
    if (string) string->autorelease();
    return string;
}

__String* __String::createWithFormat(const char* format, ...) {
    __String* string = create("");
    if (!string) return nullptr;
    va_list args;
    va_start(args, format);
    string->initWithFormatList(format, args);
    va_end(args);
    return string;
}

bool __String::initWithFormatList(const char* format, va_list args) {
    constexpr size_t kBufferSize = kMaxFormattedLength + 1;
    char* buffer = static_cast<char*>(std::malloc(kBufferSize));
    if (!buffer) return false;
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer, kBufferSize, format ? format : "", copy);
    va_end(copy);
    if (written < 0) {
        log("__String: invalid format \"%.200s\"", format ? format : "");
        std::free(buffer);
        return false;
    }
    _string = buffer;
    std::free(buffer);
    return true;
}

bool __String::isEqual(const Ref* object) const {
    const auto* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor) const {
    visitor.visit(this);
}

__String* __String::clone() const {
    return create(_string);
}

}  // namespace ember

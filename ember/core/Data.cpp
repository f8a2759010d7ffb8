/*
 * Manages a single malloc buffer with one owner at a time. Copying allocates a new buffer through
 * copy, while moving and fastSet hand over the pointer; clear is where contents are freed and
 * reset, and the destructor relies on it.
 */
#include "ember/core/Data.h"

#include <cstdlib>
#include <cstring>

#include "ember/core/Log.h"

namespace ember {

const Data Data::Null;

Data::Data(const Data& other) {
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    // Emptying the source keeps its destructor from freeing the buffer now owned here.
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data() {
    clear();
}

Data& Data::operator=(const Data& other) {
    if (this != &other) copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ssize_t size) {
    // The new buffer is filled before the old one goes, so copying from our own bytes is safe.
    unsigned char* copied = nullptr;
    if (size > 0 && bytes) {
        copied = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (copied) {
            std::memcpy(copied, bytes, static_cast<size_t>(size));
        } else {
            log("Data::copy: out of memory copying %zd bytes", size);
        }
    }
    // Runs even when nothing was copied, so a failed allocation leaves the object empty, not
    // holding its old bytes.
    clear();
    if (copied) {
        _bytes = copied;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ssize_t size) {
    // Passing the buffer already held keeps it and only changes the size.
    if (bytes != _bytes) std::free(_bytes);
    _bytes = bytes;
    _size = bytes && size > 0 ? size : 0;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace ember

#pragma once

#include <sys/types.h>

namespace ember {

// An owned byte buffer from the C allocator (bytes and size), as file reads return it.
class Data {
public:
    // The empty instance. Constant-initialised, so usable from any file's static initialisers.
    static const Data Null;

    constexpr Data() noexcept = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }
    // True when there are no bytes.
    bool isNull() const { return _bytes == nullptr || _size == 0; }

    // Replaces the contents with a copy of the bytes; a size of 0 or less leaves the object empty.
    // The source may be this object's own bytes.
    void copy(const unsigned char* bytes, ssize_t size);
    // Takes ownership of a buffer from the C allocator without copying; the bytes held before are
    // freed.
    void fastSet(unsigned char* bytes, ssize_t size);
    // Frees the bytes.
    void clear();

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

}  // namespace ember

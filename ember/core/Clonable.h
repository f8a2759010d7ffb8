#pragma once

namespace ember {

// Value-like reference-counted classes take this as their second base.
class Clonable {
public:
    // A new copy (autoreleased, like every factory result), or null.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace ember

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ember {

class Ref;

// A named list of objects, each released once when the pool is cleared. Constructing a pool makes it
// the current pool of the manager; destroying it clears it and takes it off the manager's stack.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // No retain: the pool takes over one reference the caller already holds. The same object may
    // stand in the pool more than once.
    void addObject(Ref* object);
    // Releases every object once, first added first. Objects added while this runs stay for the next
    // clear.
    void clear();

    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

}  // namespace ember

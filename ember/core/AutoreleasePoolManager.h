#pragma once

#include <cstddef>
#include <vector>

namespace ember {

class AutoreleasePool;

// The stack of autorelease pools; the top one receives autoreleased objects. The first pool, named
// "ember autorelease pool", is made together with the manager and is the one the frame loop clears.
class AutoreleasePoolManager {
public:
    // Creates the manager and its first pool on first use.
    static AutoreleasePoolManager* getInstance();
    // Deletes every pool (releasing what they hold) and the manager; the next use starts afresh.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    size_t getPoolCount() const { return _poolStack.size(); }

    AutoreleasePoolManager(const AutoreleasePoolManager&) = delete;
    AutoreleasePoolManager& operator=(const AutoreleasePoolManager&) = delete;

private:
    friend class AutoreleasePool;

    AutoreleasePoolManager();
    ~AutoreleasePoolManager();

    void push(AutoreleasePool* pool);
    void remove(AutoreleasePool* pool);

    std::vector<AutoreleasePool*> _poolStack;
};

}  // namespace ember

#pragma once

#include <cstddef>

namespace ember::test {

// Counts calls of the global operator new and operator delete made on the calling thread while the
// object lives. Linking this helper replaces the global allocation functions of the test program with
// counting forwards to malloc and free.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    size_t allocations() const;
    size_t deallocations() const;

private:
    size_t _startAllocations;
    size_t _startDeallocations;
};

}  // namespace ember::test

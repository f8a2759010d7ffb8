/*
 * Replaces the global new and delete operators so that heap use can be counted while an
 * AllocationCounter is alive. The tallies are per thread and only ever grow; each counter
 * remembers their values at construction and reports the difference.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t allocationCount = 0;
thread_local size_t deallocationCount = 0;
// A count rather than a flag, so nested counters work; the outer one also sees what the inner one
// sees.
thread_local int activeCounters = 0;

void* allocate(size_t size) {
    if (activeCounters > 0) ++allocationCount;
    // malloc(0) may return null, which would be mistaken for exhaustion below.
    if (size == 0) size = 1;
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void deallocate(void* p) {
    // Deleting null is legal and is not counted.
    if (!p) return;
    if (activeCounters > 0) ++deallocationCount;
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
// Turns the exception from allocate() into null; the attempt is still counted.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    deallocate(p);
}
void operator delete[](void* p) noexcept {
    deallocate(p);
}
void operator delete(void* p, size_t) noexcept {
    deallocate(p);
}
void operator delete[](void* p, size_t) noexcept {
    deallocate(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    deallocate(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    deallocate(p);
}

namespace ember::test {

AllocationCounter::AllocationCounter()
    : _startAllocations(allocationCount), _startDeallocations(deallocationCount) {
    ++activeCounters;
}

AllocationCounter::~AllocationCounter() {
    // Must run on the constructing thread, as activeCounters is per thread.
    --activeCounters;
}

size_t AllocationCounter::allocations() const {
    return allocationCount - _startAllocations;
}
size_t AllocationCounter::deallocations() const {
    return deallocationCount - _startDeallocations;
}

}  // namespace ember::test

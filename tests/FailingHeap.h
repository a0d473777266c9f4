// A heap that fails the n-th allocation from now on request and counts the
// blocks not yet released. Every allocation of the test process passes
// through it, the library's and its sibling's included; how it is put in
// their way depends on the platform's linking (FailingHeapLinux.cpp,
// FailingHeapWindows.cpp).
#ifndef QORM_TESTS_FAILINGHEAP_H
#define QORM_TESTS_FAILINGHEAP_H

#include <algorithm>
#include <cstddef>

// Constant-initialised, so it is ready before the first allocation of the
// process. The tests that use it run on one thread.
struct FailingHeap {
    long live = 0;           // allocations not yet released
    long failAfter = 0;      // the allocation that brings it to 0 fails; 0 is off
    std::size_t largest = 0; // the largest request since the last reset

    // Whether a request may go to the real heap: false for the one set to fail.
    bool Admit(std::size_t size)
    {
        if (failAfter > 0 && --failAfter == 0)
            return false;
        largest = std::max(largest, size);
        return true;
    }
};
inline FailingHeap heap;

#endif

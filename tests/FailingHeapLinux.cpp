// The failing heap as replacements of every global operator new and delete.
// The library and its sibling bind these operators at load time from the
// executable, as every shared object on Linux does, so their allocations
// pass through here too.
#include "FailingHeap.h"

#include <cstdlib>
#include <new>

namespace {

// Returns null both when the heap is set to fail this request and when the real one has no memory;
// the callers turn that into an exception or pass it on. An alignment of 0 asks for malloc's
// default.
void* Allocate(std::size_t size, std::size_t alignment) noexcept
{
    if (!heap.Admit(size))
        return nullptr;
    // operator new must give a non-null pointer even for 0 bytes, while malloc(0) may return null,
    // which would read as a failure here.
    const std::size_t bytes = size == 0 ? 1 : size;
    // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at alignment 64
    // become (100 + 63) / 64 * 64 = 128.
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment)
                  : std::malloc(bytes);
    if (p)
        ++heap.live;
    return p;
}

// Throws at the first null without calling a new-handler, so one refused request makes exactly one
// std::bad_alloc.
void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (void* p = Allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}

// free takes blocks from malloc and aligned_alloc alike, so every form of delete can end here and
// ignore its size and alignment. Null was never counted in Allocate and must not lower the count.
void Release(void* p) noexcept
{
    if (p) {
        --heap.live;
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t n)
{
    return AllocateOrThrow(n, 0);
}
void* operator new[](std::size_t n)
{
    return AllocateOrThrow(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return AllocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return AllocateOrThrow(n, static_cast<std::size_t>(a));
}
// The nothrow forms skip AllocateOrThrow, so a refused request reaches the caller as null.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(n, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}

#pragma once

// The photo's pixels as Brushstrokes 2 reads them: row-major, in huge
// pages, since every stroke gathers its colours from rows far apart and
// the field's look-ups land anywhere.

#include "gfx/image.h"
#include "gfx/scratch_buffer.h"

#include <cstddef>
#include <new>
#include <vector>

namespace pq {

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    explicit HugePageAllocator(const HugePageAllocator<U>&)
    {
    }

    T* allocate(size_t n)
    {
        void* p = gfx::AllocateScratch(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { gfx::ReleaseScratch(p); }

    friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

using PhotoPixels = std::vector<gfx::Pixel, HugePageAllocator<gfx::Pixel>>;

} // namespace pq

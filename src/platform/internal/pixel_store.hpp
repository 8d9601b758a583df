#pragma once
// Where a bitmap's pixels live: a vector whose new elements are left unwritten unless a
// value is given (a decoder writes every pixel once; zeroing them first would write them
// twice), and whose large blocks ask the kernel for huge pages: a picture of 256 MB is
// then a few hundred page faults, not 65,536.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

/// Asks for huge pages over the whole 2 MB pages of the block, when it holds any.
void adviseHugePages(void* block, std::size_t bytes);

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        T* p = std::allocator<T>{}.allocate(n);
        adviseHugePages(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }
    /// Without a value, an element is left as the memory has it.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};

using PixelStore = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

}  // namespace platform

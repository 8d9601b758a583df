// Interposes the malloc family: the executable's definitions take the place of the C
// library's for every library the process loads, and hand the work to glibc's own entry
// points. Not under AddressSanitizer, which interposes them itself.
#include "alloc_counter.hpp"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<std::uint64_t> gAllocations{0};
void count() { gAllocations.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

namespace bench_support {
std::uint64_t allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace bench_support

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    count();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t align, std::size_t size) {
    count();
    return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    count();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    count();
    void* p = __libc_memalign(align, size);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(std::size_t size) {
    count();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size) {
    count();
    return __libc_pvalloc(size);
}
}
#endif

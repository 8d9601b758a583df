#pragma once
// What a test process may allocate, and the most it has held: for the tests that feed the
// loaders hostile files in a child process of their own.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace memory_cap {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

/// The bytes malloc holds in use, large blocks mapped apart included. mallinfo2 sees
/// glibc's heap, not AddressSanitizer's: under it the figure means nothing.
inline long long heapInUse() {
    const auto m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

/// The peak of resident memory since the last reset, in bytes; -1 when unknown.
inline long long peakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

/// Caps what the process may allocate at `bytes` more than it has now (not under
/// AddressSanitizer, which reserves far more address space than it uses), and starts the
/// peak of resident memory afresh; the peak from which it is measured.
inline long long capMemory(long long bytes) {
    if (!kSanitized) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) {
                const rlim_t cap = static_cast<rlim_t>(std::atoll(line.c_str() + 7) * 1024 + bytes);
                const rlimit limit{cap, cap};
                setrlimit(RLIMIT_AS, &limit);
            }
    }
    std::ofstream("/proc/self/clear_refs") << "5";
    return peakResident();
}

}  // namespace memory_cap

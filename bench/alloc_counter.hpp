#pragma once
// Heap allocations made by the benchmark process: every malloc-family call counts (the
// C++ allocation functions reach malloc too), whoever makes it, cairo and pixman included.
#include <cstdint>

namespace bench_support {

std::uint64_t allocations();

}  // namespace bench_support

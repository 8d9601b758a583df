#pragma once
// Heap allocations made by the benchmark process: every global operator new counts.
#include <cstdint>

namespace bench_support {

std::uint64_t allocations();

}  // namespace bench_support

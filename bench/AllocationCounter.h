#pragma once
// Heap allocations of the whole process so far, for benches that must show a hot path allocates
// nothing. Linking AllocationCounter.cpp replaces the global operator new and delete with
// counting ones (malloc and free underneath); read the count before and after the measured work.
#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

}  // namespace bench

/*
 * Each form of new replaced here ends in Allocate, which raises one shared counter and takes
 * memory from malloc. The deletes give memory back through free and leave the counter alone, so
 * the count never drops.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t size) noexcept {
  // Relaxed order is enough because the counter guards no other data. It rises before malloc runs,
  // so a failed request is counted too.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing new would report as bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

std::uint64_t bench::AllocationCount() { return allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
// The pairs below are malloc and free underneath; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

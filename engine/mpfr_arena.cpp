// A bump allocator over one static buffer. GMP passes the size of every
// block it frees or resizes, so no header is kept: a block is given back
// only when it is the last one handed out, and everything is given back
// when the scope ends. GMP's memory functions are global to the process;
// swapping them is safe because the engine is single-threaded and nothing
// else in the program uses GMP or MPFR while a scope is open.
#include "engine/mpfr_arena.h"

#include <gmp.h>
#include <mpfr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// mpfr_sin of a 53-bit argument to 40 bits, for any argument a Real can
// hold (magnitudes below 2^127, near multiples of pi too), was measured to
// peak at 960 bytes of this buffer: its few temporaries and the cached pi
// of its argument reduction. Sixteen KiB leaves a wide margin.
constexpr std::size_t Capacity = 16 * 1024;
constexpr std::size_t Alignment = alignof(std::max_align_t);

alignas(Alignment) unsigned char Buffer[Capacity];
std::size_t Used = 0;

std::size_t Rounded(std::size_t n) { return (n + Alignment - 1) / Alignment * Alignment; }

bool IsLast(const void* p, std::size_t size) {
  return static_cast<const unsigned char*>(p) + Rounded(size) == Buffer + Used;
}

[[noreturn]] void Overflow(std::size_t n) {
  std::fprintf(stderr, "orvanta: the exact sine needed more than %zu bytes (asked for %zu more)\n", Capacity, n);
  std::abort();
}

void* Allocate(std::size_t n) {
  const std::size_t size = Rounded(n);
  if (size > Capacity - Used) Overflow(n);
  void* p = Buffer + Used;
  Used += size;
  return p;
}

void* Reallocate(void* p, std::size_t oldSize, std::size_t newSize) {
  if (IsLast(p, oldSize)) {
    const std::size_t start = static_cast<unsigned char*>(p) - Buffer;
    if (Rounded(newSize) > Capacity - start) Overflow(newSize);
    Used = start + Rounded(newSize);
    return p;
  }
  if (newSize <= oldSize) return p;
  void* q = Allocate(newSize);
  std::memcpy(q, p, oldSize);
  return q;
}

void Free(void* p, std::size_t size) {
  if (IsLast(p, size)) Used -= Rounded(size);
}

}  // namespace

MpfrArenaScope::MpfrArenaScope() {
  // Caches or pooled significands made with the current functions must go
  // back to them before the functions change.
  mpfr_mp_memory_cleanup();
  mp_get_memory_functions(&SavedAllocate, &SavedReallocate, &SavedFree);
  Used = 0;
  mp_set_memory_functions(Allocate, Reallocate, Free);
}

MpfrArenaScope::~MpfrArenaScope() {
  // The constant caches and the significand pool may point into the
  // buffer: empty them while the arena's functions are still in place.
  mpfr_mp_memory_cleanup();
  mp_set_memory_functions(SavedAllocate, SavedReallocate, SavedFree);
  Used = 0;
}

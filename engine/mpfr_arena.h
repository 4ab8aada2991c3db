// Runs GMP's and MPFR's allocations in a fixed static buffer for the
// lifetime of one scope, so that the rare exact sine allocates nothing from
// the heap during a run. On leaving the scope MPFR's caches and pools are
// emptied and the previous memory functions come back.
#pragma once

#include <cstddef>

class MpfrArenaScope {
 public:
  MpfrArenaScope();
  ~MpfrArenaScope();
  MpfrArenaScope(const MpfrArenaScope&) = delete;
  MpfrArenaScope& operator=(const MpfrArenaScope&) = delete;

 private:
  void* (*SavedAllocate)(std::size_t) = nullptr;
  void* (*SavedReallocate)(void*, std::size_t, std::size_t) = nullptr;
  void (*SavedFree)(void*, std::size_t) = nullptr;
};

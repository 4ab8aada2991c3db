// The arena the rare exact sine runs GMP and MPFR in: it takes their
// allocations, gives the previous memory functions back, and ends the
// process with a message when it runs out.
#include <gtest/gtest.h>

#include <cmath>

#include <gmp.h>
#include <mpfr.h>

#include "engine/mpfr_arena.h"

namespace {

struct MemoryFunctions {
  void* (*Allocate)(std::size_t) = nullptr;
  void* (*Reallocate)(void*, std::size_t, std::size_t) = nullptr;
  void (*Free)(void*, std::size_t) = nullptr;
  static MemoryFunctions Current() {
    MemoryFunctions f;
    mp_get_memory_functions(&f.Allocate, &f.Reallocate, &f.Free);
    return f;
  }
};

TEST(MpfrArena, TakesTheAllocationsAndGivesTheFunctionsBack) {
  const MemoryFunctions before = MemoryFunctions::Current();
  for (int round = 0; round < 1000; ++round) {  // each scope starts empty again
    const MpfrArenaScope arena;
    EXPECT_NE(MemoryFunctions::Current().Allocate, before.Allocate);
    mpfr_t a, b;
    mpfr_init2(a, 4096);
    mpfr_init2(b, 4096);
    mpfr_const_pi(a, MPFR_RNDN);
    mpfr_set_prec(b, 16384);  // grows a block that is not the last one
    mpfr_sqr(b, a, MPFR_RNDN);
    mpfr_clear(b);
    mpfr_clear(a);
  }
  const MemoryFunctions after = MemoryFunctions::Current();
  EXPECT_EQ(after.Allocate, before.Allocate);
  EXPECT_EQ(after.Reallocate, before.Reallocate);
  EXPECT_EQ(after.Free, before.Free);
  mpfr_t c;  // the library works as before, pi's cache included
  mpfr_init2(c, 200);
  mpfr_const_pi(c, MPFR_RNDN);
  EXPECT_EQ(mpfr_get_d(c, MPFR_RNDN), M_PI);
  mpfr_clear(c);
}

TEST(MpfrArenaDeathTest, RunningOutEndsTheProcessWithAMessage) {
  EXPECT_DEATH(
      {
        const MpfrArenaScope arena;
        mpfr_t x;
        mpfr_init2(x, 1 << 20);
      },
      "the exact sine needed more than [0-9]+ bytes");
}

}  // namespace

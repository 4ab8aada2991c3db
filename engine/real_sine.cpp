// The rare part of the correctly rounded sine: a kernel result too close
// to a midpoint between two Reals, or an argument outside the kernel's
// range. GNU MPFR rounds the sine itself to 40 bits, correctly, on every
// machine. An exact tie cannot occur: the sine of a nonzero double is
// transcendental, never a 41-bit number.
#include <mpfr.h>

#include "engine/mpfr_arena.h"
#include "engine/real.h"

double Real::SineNearMidpoint(double x) {
  // Both on the stack: no allocation for the numbers themselves; the
  // library's own temporaries and caches live in the arena.
  const MpfrArenaScope arena;
  MPFR_DECL_INIT(argument, 53);
  MPFR_DECL_INIT(sine, 40);
  mpfr_set_d(argument, x, MPFR_RNDN);  // exact
  mpfr_sin(sine, argument, MPFR_RNDN);
  return mpfr_get_d(sine, MPFR_RNDN);  // exact: 40 bits fit a double
}

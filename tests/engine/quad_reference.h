// The independent reference for Real results: quad precision, rounded to
// 40 significant bits with ties away from zero.
#pragma once

#include <quadmath.h>

using Quad = __float128;

inline Quad Round40(Quad q) {
  if (q == 0) return 0;
  int e = 0;
  const Quad m = frexpq(fabsq(q), &e);
  const Quad r = ldexpq(floorq(ldexpq(m, 40) + 0.5Q), e - 40);
  return q < 0 ? -r : r;
}

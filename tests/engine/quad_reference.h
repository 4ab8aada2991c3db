// The independent reference for Real results: quad precision, rounded to
// 40 significant bits with ties away from zero.
#pragma once

#include "engine/quad.h"

inline Quad Round40(Quad q) {
  if (q == 0) return 0;
  int e = 0;
  const Quad m = quad::Frexp(quad::Fabs(q), &e);
  const Quad r = quad::Ldexp(quad::Floor(quad::Ldexp(m, 40) + Quad(0.5)), e - 40);
  return q < 0 ? -r : r;
}

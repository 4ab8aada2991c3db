// The phase sine of the synthesis: the kernel with its generated constants.
#pragma once

#include "engine/sine_coefficients.h"
#include "engine/sine_kernel.h"

// Fused selects the evaluation with fused multiply-adds; the error bounds
// cover both forms.
template <bool Fused>
[[gnu::always_inline]] inline double PhaseSine(double x) {
  return sine_kernel::Sine<Fused>(x, SineConstants);
}

// Whether a plain scalar build has a fused multiply-add instruction.
#ifdef __FP_FAST_FMA
inline constexpr bool NativeFma = true;
#else
inline constexpr bool NativeFma = false;
#endif

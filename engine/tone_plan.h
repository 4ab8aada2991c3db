#pragma once

#include <cstdint>

#include "engine/tone_state.h"

// Completes Header and Trailer from the settings, resets phases and counts,
// derives the frame count, sizes and phase steps, and returns the size in
// bytes of the file that the next run writes.
std::uint32_t PlanToneFile(ToneState& state);

// 2 pi rounded to a Real.
Real TwoPiReal();

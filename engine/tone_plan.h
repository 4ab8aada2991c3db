#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tone_state.h"

// Completes Header and Trailer from the settings, resets phases and counts,
// derives the frame count, sizes and phase steps, and returns the size in
// bytes of the file that the next run writes.
std::uint32_t PlanToneFile(ToneState& state);

// The question put before a run: "The SIZE of the .wav file will be N
// bytes.", cut to fit size bytes with its NUL.
void FormatSizeQuestion(std::uint32_t fileSize, char* out, std::size_t size);

// 2 pi rounded to a Real.
Real TwoPiReal();

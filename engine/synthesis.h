#pragma once

#include "engine/tone_state.h"

// Fills the buffer for the sample size with the next block of up to
// BlockSamples samples (whole frames), continuing the phases. Needs a
// fresh plan and SamplesDone below SamplesTotal.
void FillBlock(ToneState& state);

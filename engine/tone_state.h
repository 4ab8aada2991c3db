// The generator record: the tone settings that live outside the header, the
// header and trailer records, counts, phases, steps, the file name and the
// two block buffers. A plain record; engine/output's ToneFile adds the
// output file to it, and the main window derives from that.
#pragma once

#include <cstdint>

#include "engine/real.h"
#include "engine/wave_layout.h"

constexpr int BlockSamples = 2048;

struct ToneState {
  WaveHeader Header;    // holds the channel count, sample size and rate
  InfoTrailer Trailer;
  std::uint16_t BlockCount = 0;
  std::int16_t LeftFreq = 0;
  std::int16_t RightFreq = 0;
  std::int32_t SamplesDone = 0;
  std::int32_t SamplesTotal = 0;
  Real LeftStep;
  Real RightStep;
  Real LeftPhase;
  Real RightPhase;
  Real TwoPi;
  Real LengthSecs;
  char FileName[80] = {};
  std::int16_t Samples16[BlockSamples] = {};
  std::uint8_t Samples8[BlockSamples] = {};
  bool SquareWave = false;
};

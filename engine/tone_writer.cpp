/*
 * Writes a planned tone to disk as header, sample blocks and trailer, checking the I/O result
 * after each step. OpenToneFile comes first and leaves a failure to its caller; from then on a
 * failed step goes to FatalIoError with its location.
 */
#include "engine/tone_writer.h"

#include <bit>

#include "engine/fatal_io_error.h"
#include "engine/synthesis.h"

namespace {

void Check(std::uint32_t location) {
  const std::uint16_t code = IoResult();
  if (code != 0) FatalIoError(code, location);
}

// The file holds little-endian samples; on a big-endian host the block is
// swapped in place just before it is written.
void ToLittleEndian(std::int16_t* samples, int count) {
  if constexpr (std::endian::native == std::endian::big) {
    for (int i = 0; i < count; ++i) {
      // Working on the unsigned value keeps sign bits out of the right shift, and the cast below
      // drops what the left shift pushes past 16 bits: 0x8001 becomes 0x0180.
      const auto u = static_cast<std::uint16_t>(samples[i]);
      samples[i] = static_cast<std::int16_t>((u >> 8) | (u << 8));
    }
  } else {
    (void)samples;
    (void)count;
  }
}

}  // namespace

bool OpenToneFile(ToneState& state) {
  BindOutput(state.OutFile, state.FileName);
  CreateOutput(state.OutFile, 1);
  return IoResult() == 0;
}

// The loop body runs before its test, and the test is for equality, so the plan must give a total
// above zero that FillBlock reaches exactly.
void WriteToneFile(ToneState& state, ProgressNotification notify, void* context) {
  WriteOutput(state.OutFile, &state.Header, sizeof(WaveHeader), state.BytesWritten);
  Check(WriteStep::Header);

  const bool bits16 = state.Header.BitsPerSample == 16;
  do {
    FillBlock(state);
    if (bits16) {
      ToLittleEndian(state.Samples16, state.BlockCount);
      WriteOutput(state.OutFile, state.Samples16, static_cast<std::uint16_t>(2 * state.BlockCount),
                  state.BytesWritten);
    } else {
      WriteOutput(state.OutFile, state.Samples8, state.BlockCount, state.BytesWritten);
    }
    Check(WriteStep::Block);
    if (notify != nullptr) notify(state, context);
  } while (state.SamplesDone != state.SamplesTotal);

  WriteOutput(state.OutFile, &state.Trailer, sizeof(InfoTrailer), state.BytesWritten);
  Check(WriteStep::Trailer);
  CloseOutput(state.OutFile);
  Check(WriteStep::Close);
}

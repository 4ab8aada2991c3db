#include "engine/output/tone_writer.h"

#include <bit>
#include <cstring>

#include "engine/output/fatal_io_error.h"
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
      const auto u = static_cast<std::uint16_t>(samples[i]);
      samples[i] = static_cast<std::int16_t>((u >> 8) | (u << 8));
    }
  } else {
    (void)samples;
    (void)count;
  }
}

}  // namespace

bool OpenToneFile(ToneFile& state) {
  BindOutput(state.OutFile, state.FileName);
  CreateOutput(state.OutFile, 1);
  return IoResult() == 0;
}

namespace {

// A file written in place gets a header that claims no samples at first and
// its real sizes only once everything else is stored, so that a cut file
// never passes for a complete one.
void WriteHeader(ToneFile& state) {
  // The whole size is known now: a file written in place claims it before
  // its old bytes are touched.
  ReserveOutput(state.OutFile, std::uint64_t{state.Header.RiffSize} + 8);
  Check(WriteStep::Header);
  if (state.OutFile.Rewritable) {
    WaveHeader provisional = state.Header;
    provisional.RiffSize = 0;
    provisional.DataSize = 0;
    WriteOutput(state.OutFile, &provisional, sizeof(WaveHeader), state.BytesWritten);
  } else {
    WriteOutput(state.OutFile, &state.Header, sizeof(WaveHeader), state.BytesWritten);
  }
  Check(WriteStep::Header);
}

// The samples of the block FillBlock just made, little-endian, and their size.
const void* BlockBytes(ToneState& state, std::uint16_t& bytes) {
  if (state.Header.BitsPerSample == 16) {
    ToLittleEndian(state.Samples16, state.BlockCount);
    bytes = static_cast<std::uint16_t>(2 * state.BlockCount);
    return state.Samples16;
  }
  bytes = state.BlockCount;
  return state.Samples8;
}

void WriteTrailerAndClose(ToneFile& state) {
  WriteOutput(state.OutFile, &state.Trailer, sizeof(InfoTrailer), state.BytesWritten);
  Check(WriteStep::Trailer);
  if (state.OutFile.Rewritable) {
    RewriteOutputStart(state.OutFile, &state.Header, sizeof(WaveHeader), state.BytesWritten);
    Check(WriteStep::FinalHeader);
  }
  CloseOutput(state.OutFile);
  Check(WriteStep::Close);
}

}  // namespace

void WriteToneFile(ToneFile& state, ProgressNotification notify, void* context) {
  WriteHeader(state);
  do {
    FillBlock(state);
    std::uint16_t bytes = 0;
    const void* block = BlockBytes(state, bytes);
    WriteOutput(state.OutFile, block, bytes, state.BytesWritten);
    Check(WriteStep::Block);
    if (notify != nullptr) notify(state, context);
  } while (state.SamplesDone != state.SamplesTotal);
  WriteTrailerAndClose(state);
}

void WriteToneFileGathered(ToneFile& state, std::uint8_t* staging, std::uint16_t capacity) {
  constexpr std::uint16_t LargestBlock = 2 * BlockSamples;
  WriteHeader(state);
  std::uint16_t staged = 0;
  do {
    FillBlock(state);
    std::uint16_t bytes = 0;
    const void* block = BlockBytes(state, bytes);
    std::memcpy(staging + staged, block, bytes);
    staged = static_cast<std::uint16_t>(staged + bytes);
    if (state.SamplesDone == state.SamplesTotal || capacity - staged < LargestBlock) {
      WriteOutput(state.OutFile, staging, staged, state.BytesWritten);
      Check(WriteStep::Block);
      staged = 0;
    }
  } while (state.SamplesDone != state.SamplesTotal);
  WriteTrailerAndClose(state);
}

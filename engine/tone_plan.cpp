/*
 * Turns the settings already in the record into a finished header and trailer, a sample count and
 * phase steps, and computes the file size from the same figures. Channel count, sample size and
 * rate must stand in Header, and length and frequencies in their fields, before PlanToneFile runs;
 * after a change to them, plan again before writing.
 */
#include "engine/tone_plan.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <numbers>

void FormatSizeQuestion(std::uint32_t fileSize, char* out, std::size_t size) {
  std::snprintf(out, size, "The SIZE of the .wav file will be %lu bytes.",
                static_cast<unsigned long>(fileSize));
}

Real TwoPiReal() { return Real::FromDouble(2 * std::numbers::pi); }

std::uint32_t PlanToneFile(ToneState& state) {
  WaveHeader& header = state.Header;
  std::memcpy(header.RiffId, "RIFF", 4);
  std::memcpy(header.WaveId, "WAVE", 4);
  std::memcpy(header.FmtId, "fmt ", 4);
  // The "fmt " chunk's body runs from FormatTag up to the "data" chunk.
  header.FmtSize = offsetof(WaveHeader, DataId) - offsetof(WaveHeader, FormatTag);
  header.FormatTag = 1;
  std::memcpy(header.DataId, "data", 4);

  InfoTrailer& trailer = state.Trailer;
  std::memcpy(trailer.InfoId, "INFO", 4);
  trailer.InfoSize = sizeof(InfoTrailer) - offsetof(InfoTrailer, SoftwareId);
  std::memcpy(trailer.SoftwareId, "ISFT", 4);
  trailer.SoftwareSize = sizeof trailer.SoftwareName;
  // Blanks go in first and the name over them: 7 letters, 24 blanks and the NUL fill the 32 bytes.
  std::memset(trailer.SoftwareName, ' ', sizeof trailer.SoftwareName - 1);
  std::memcpy(trailer.SoftwareName, "Orvanta", 7);
  trailer.SoftwareName[sizeof trailer.SoftwareName - 1] = '\0';

  state.LeftPhase = Real();
  state.RightPhase = Real();
  state.SamplesDone = 0;

  const std::uint32_t rate = header.SampleRate;
  header.BlockAlign = static_cast<std::uint16_t>((header.BitsPerSample / 8) * header.Channels);
  header.ByteRate = header.BlockAlign * rate;

  // The frame count comes from the Real product, truncated, made even.
  auto frames = static_cast<std::int32_t>((Real::FromInt(rate) * state.LengthSecs).Trunc());
  // With 8-bit mono a frame is one byte, so an even count keeps the data chunk at an even length,
  // as RIFF alignment asks. At 11025 Hz, 0.3 s gives 3307.5, cut to 3307 and raised to 3308.
  if (frames % 2 != 0) ++frames;
  state.SamplesTotal = frames;

  header.DataSize = header.BlockAlign * static_cast<std::uint32_t>(frames);
  // SamplesTotal counts single samples, not frames; DataSize needs no doubling, as BlockAlign
  // already includes the channels.
  if (header.Channels == 2) state.SamplesTotal *= 2;
  // All that follows RiffSize: the rest of the header, the data, the trailer.
  header.RiffSize = header.DataSize + (sizeof(WaveHeader) - offsetof(WaveHeader, WaveId)) + sizeof(InfoTrailer);

  state.TwoPi = TwoPiReal();
  const Real rateReal = Real::FromInt(rate);
  state.LeftStep = (Real::FromInt(state.LeftFreq) * state.TwoPi) / rateReal;
  state.RightStep = (Real::FromInt(state.RightFreq) * state.TwoPi) / rateReal;

  return sizeof(WaveHeader) + header.DataSize + sizeof(InfoTrailer);
}

// Synthesis and whole-file writing speed of the tone engine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "engine/synthesis.h"
#include "engine/tone_plan.h"
#include "engine/tone_settings.h"
#include "engine/output/tone_writer.h"

namespace {

void Setup(ToneState& state, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, int tenths) {
  state = ToneState{};
  Apply(ToneSettings{.Channels = channels, .Bits = bits, .Rate = rate, .Tenths = tenths}, state);
}

// One block of 2048 samples per iteration, by format: channels, bits and
// shape (0 sine, 1 square); the plan is long enough never to run out.
void BM_FillBlock(benchmark::State& bm) {
  static ToneState state;
  Setup(state, static_cast<std::uint16_t>(bm.range(0)), static_cast<std::uint16_t>(bm.range(1)), 44100, 100);
  state.SquareWave = bm.range(2) != 0;
  PlanToneFile(state);
  for (auto _ : bm) {
    if (state.SamplesDone == state.SamplesTotal) PlanToneFile(state);
    FillBlock(state);
    benchmark::DoNotOptimize(state.Samples16[0]);
    benchmark::DoNotOptimize(state.Samples8[0]);
  }
  bm.SetItemsProcessed(bm.iterations() * BlockSamples);
}
BENCHMARK(BM_FillBlock)
    ->ArgNames({"channels", "bits", "square"})
    ->ArgsProduct({{1, 2}, {16, 8}, {0, 1}});

// The largest file: stereo, 16 bit, 44100 frames per second, 10.0 s;
// argument 0 writes block by block, 1 gathers blocks as orvanta-cli does.
void BM_WriteLargestFile(benchmark::State& bm) {
  static ToneFile state;
  static std::uint8_t staging[15 * 2 * BlockSamples];
  const char* name = "bench-largest.wav";
  std::uint32_t size = 0;
  for (auto _ : bm) {
    Setup(state, 2, 16, 44100, 100);
    std::strcpy(state.FileName, name);
    size = PlanToneFile(state);
    if (!OpenToneFile(state)) {
      bm.SkipWithError("cannot create the file");
      break;
    }
    if (bm.range(0) == 0) {
      WriteToneFile(state, nullptr, nullptr);
    } else {
      WriteToneFileGathered(state, staging, sizeof staging);
    }
  }
  bm.SetBytesProcessed(static_cast<std::int64_t>(bm.iterations()) * size);
  std::remove(name);
}
BENCHMARK(BM_WriteLargestFile)->ArgName("gathered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Real arithmetic in the shape synthesis uses it: add, compare, multiply.
void BM_RealPhaseStep(benchmark::State& bm) {
  Real phase, step = Real::FromDouble(0.0627);
  const Real twoPi = TwoPiReal(), scale = Real::FromInt(16383);
  std::int64_t sum = 0;
  for (auto _ : bm) {
    phase = phase + step;
    if (phase > twoPi) phase = phase - twoPi;
    sum += (phase * scale).Trunc();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RealPhaseStep);

void BM_RealSine(benchmark::State& bm) {
  Real phase, step = Real::FromDouble(0.0627);
  const Real twoPi = TwoPiReal();
  for (auto _ : bm) {
    benchmark::DoNotOptimize(Sin(phase));
    phase = phase + step;
    if (phase > twoPi) phase = phase - twoPi;
  }
}
BENCHMARK(BM_RealSine);

}  // namespace

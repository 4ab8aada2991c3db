/*
 * Runs FillBlock over planned states and checks samples, block sizes and phases. Apply stores the
 * settings, PlanToneFile derives the steps and SamplesTotal, and repeated FillBlock calls continue
 * from the phases and SamplesDone kept in the state until SamplesDone reaches the total. Counts
 * are in samples, not frames: stereo samples alternate left and right, so one second at 22050 Hz
 * makes 44100.
 */
#include "engine/synthesis.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/tone_plan.h"
#include "engine/tone_settings.h"

namespace {

struct BlockRun {
  std::vector<int> Samples;
  std::vector<int> BlockSizes;
};

// Plans and fills every block, as the writer does.
BlockRun FillAll(ToneState& state, std::int32_t limit = -1) {
  BlockRun run;
  // The limit is tested after a block has been filled, so at least one block is made and the
  // result may run past it; a negative limit means none.
  do {
    FillBlock(state);
    run.BlockSizes.push_back(state.BlockCount);
    for (int i = 0; i < state.BlockCount; ++i)
      run.Samples.push_back(state.Header.BitsPerSample == 16 ? state.Samples16[i] : state.Samples8[i]);
  } while (state.SamplesDone != state.SamplesTotal && (limit < 0 || state.SamplesDone < limit));
  return run;
}

BlockRun Plan(const ToneSettings& s, std::int32_t limit = -1) {
  ToneState state;
  Apply(s, state);
  PlanToneFile(state);
  return FillAll(state, limit);
}

// The second left sample of 440 Hz at 22050 Hz is sin(0.125379) * 16383 = 2048.7, cut to 2048. A
// square wave takes its low level where the truncated sine is not above zero, so it begins with 64
// or -16383.
TEST(FillBlock, WorkedExamples) {
  const struct {
    ToneSettings settings;
    std::vector<int> first;
  } cases[] = {
      {{2, 16, 22050, 10, 440, 1000},
       {0, 0, 2048, 4605, 4065, 8839, 6017, 12360, 7876, 14884, 9610, 16208}},
      {{1, 8, 11025, 10, 440}, {127, 142, 157, 170, 180, 186, 189, 188}},
      {{1, 8, 11025, 10, 440, 0, true}, {64, 190, 190, 190, 190, 190, 190, 190}},
      {{1, 16, 22050, 10, 440, 0, true}, {-16383, 16383, 16383, 16383, 16383, 16383}},
  };
  for (const auto& c : cases) {
    const BlockRun run = Plan(c.settings, 2048);
    const std::vector<int> first(run.Samples.begin(), run.Samples.begin() + c.first.size());
    EXPECT_EQ(first, c.first);
  }
}

// 44100 samples are 21 blocks of 2048 and one of 1092.
TEST(FillBlock, BlockCountsOfARun) {
  const struct {
    ToneSettings settings;
    std::size_t blocks;
    int last;
  } cases[] = {
      {{2, 16, 22050, 10}, 22, 1092},
      {{1, 8, 11025, 1}, 1, 1102},
      {{2, 8, 44100, 100}, 431, 1360},
      {{1, 16, 11025, 3}, 2, 1260},
  };
  for (const auto& c : cases) {
    const BlockRun run = Plan(c.settings);
    ASSERT_EQ(run.BlockSizes.size(), c.blocks);
    EXPECT_EQ(run.BlockSizes.back(), c.last);
    for (std::size_t i = 0; i + 1 < run.BlockSizes.size(); ++i) EXPECT_EQ(run.BlockSizes[i], BlockSamples);
  }
}

TEST(FillBlock, TotalOnABlockBoundaryEndsWithAFullBlock) {
  for (const std::uint16_t channels : {1, 2}) {
    ToneState state;
    Apply({channels, 16, 44100, 10}, state);
    PlanToneFile(state);
    state.SamplesTotal = 3 * BlockSamples;
    const BlockRun run = FillAll(state);
    EXPECT_EQ(run.BlockSizes, (std::vector<int>{BlockSamples, BlockSamples, BlockSamples}));
  }
}

TEST(FillBlock, ZeroHertzIsConstant) {
  const struct {
    std::uint16_t bits;
    bool square;
    int level;
  } cases[] = {{16, false, 0}, {8, false, 127}, {16, true, -16383}, {8, true, 64}};
  for (const auto& c : cases) {
    const BlockRun run = Plan({2, c.bits, 11025, 5, 0, 0, c.square});
    EXPECT_EQ(run.Samples, std::vector<int>(run.Samples.size(), c.level));
  }
}

TEST(FillBlock, SameFrequencyGivesSameChannels) {
  for (const bool square : {false, true}) {
    for (const std::uint16_t bits : {8, 16}) {
      const BlockRun run = Plan({2, bits, 44100, 20, 3125, 3125, square});
      for (std::size_t i = 0; i < run.Samples.size(); i += 2) ASSERT_EQ(run.Samples[i], run.Samples[i + 1]) << i;
    }
  }
}

TEST(FillBlock, MonoIgnoresTheRightFrequency) {
  for (const std::uint16_t bits : {8, 16}) {
    const BlockRun a = Plan({1, bits, 22050, 15, 700, 0});
    const BlockRun b = Plan({1, bits, 22050, 15, 700, 9999});
    EXPECT_EQ(a.Samples, b.Samples);
    // 1.5 s at 22050 Hz is 33075 frames, and the odd count goes up to 33076.
    EXPECT_EQ(a.Samples.size(), 33076u);
  }
}

TEST(FillBlock, SamplesStayInRange) {
  const struct {
    std::uint16_t bits;
    int low, high;
  } cases[] = {{16, -16383, 16383}, {8, 64, 190}};
  for (const auto& c : cases) {
    const BlockRun run = Plan({2, c.bits, 11025, 30, 10000, 4321});
    for (const int v : run.Samples) ASSERT_TRUE(v >= c.low && v <= c.high) << v;
  }
}

TEST(FillBlock, PhaseOnTwoPiStaysUntilItExceedsIt) {
  ToneState state;
  Apply({1, 16, 44100, 10, 0}, state);
  PlanToneFile(state);
  // Halving changes the exponent alone, so pi + pi gives TwoPi exactly.
  const Real pi = state.TwoPi / Real::FromInt(2);
  state.LeftStep = pi;
  state.SamplesTotal = 2;
  FillBlock(state);
  EXPECT_EQ(state.LeftPhase, state.TwoPi);  // 0 + pi + pi, not reduced
  // Raising the total lets the run go on from the kept phase. In units of 2^-37, TwoPi is 4k + 1:
  // 3 pi rounds to 6k + 2 and is reduced to 2k + 1, then adding pi, 2k + 0.5, rounds to 4k + 2,
  // which is past TwoPi and is reduced to 1.
  state.SamplesTotal = 4;
  FillBlock(state);
  EXPECT_EQ(state.Samples16[0], 0);  // the sample taken at 2 pi (rounded) truncates to 0
  EXPECT_LT(state.LeftPhase, state.TwoPi);  // once beyond 2 pi, reduced
}

}  // namespace

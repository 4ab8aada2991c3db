/*
 * Checks that Apply carries the settings into a ToneState, that the defaults plan a file of 88292
 * bytes, and that HeardFrequency gives the expected pitch for frequencies around half the sample
 * rate and above.
 */
#include "engine/tone_settings.h"

#include <gtest/gtest.h>

#include "engine/tone_plan.h"

namespace {

TEST(ToneSettings, DefaultsAreTheWindowsAndPlanTheDefaultFile) {
  static ToneState state;
  Apply(ToneSettings{}, state);
  EXPECT_EQ(state.Header.Channels, 2);
  EXPECT_EQ(state.Header.BitsPerSample, 16);
  EXPECT_EQ(state.Header.SampleRate, 22050u);
  EXPECT_EQ(state.LengthSecs, Real::FromInt(1));
  EXPECT_EQ(state.LeftFreq, 440);
  EXPECT_EQ(state.RightFreq, 1000);
  EXPECT_FALSE(state.SquareWave);
  EXPECT_EQ(PlanToneFile(state), 88292u);
}

// Each value here differs from its default, so a field that was not copied would show.
TEST(ToneSettings, EveryFieldReachesItsPlace) {
  static ToneState state;
  Apply({1, 8, 44100, 13, 0, 10000, true}, state);
  EXPECT_EQ(state.Header.Channels, 1);
  EXPECT_EQ(state.Header.BitsPerSample, 8);
  EXPECT_EQ(state.Header.SampleRate, 44100u);
  EXPECT_EQ(state.LengthSecs, Real::FromInt(13) / Real::FromInt(10));
  EXPECT_EQ(state.LeftFreq, 0);
  EXPECT_EQ(state.RightFreq, 10000);
  EXPECT_TRUE(state.SquareWave);
}

// Up to half the rate a frequency is heard as it is; above that the distance to the rate counts:
// 11025 - 5513 = 5512, and 11026 gives 1.
TEST(ToneSettings, HeardFrequencyFoldsAboutTheRate) {
  const struct {
    std::uint32_t hz, rate, heard;
  } cases[] = {
      {10000, 11025, 1025}, {5512, 11025, 5512}, {5513, 11025, 5512}, {6000, 11025, 5025},
      {10000, 22050, 10000}, {0, 11025, 0},    {11025, 11025, 0},    {11026, 11025, 1},
      {10000, 44100, 10000}, {8000, 11025, 3025},
  };
  for (const auto& c : cases) EXPECT_EQ(HeardFrequency(c.hz, c.rate), c.heard) << c.hz << " at " << c.rate;
}

}  // namespace

/*
 * Checks what PlanToneFile derives from the settings that Apply puts into a ToneState: header
 * fields, sample count, phase steps, trailer and the returned file size. That size is the 44-byte
 * header, the sample data and a 48-byte trailer, so 88200 data bytes give 88292, and RiffSize is 8
 * less. Planning also sets the progress and both phases back to zero, so a state can be planned
 * again.
 */
#include "engine/tone_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "engine/tone_settings.h"

namespace {

// Copies the object as it lies in memory, so a comparison also catches padding, field order and
// byte order.
std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return {b, b + n};
}

// 1102.5 frames are cut to 1102, while 3307.5 are cut to 3307 and then raised to the even 3308.
// Stereo doubles SamplesTotal but not the frames.
TEST(PlanToneFile, WorkedExamples) {
  const struct {
    ToneSettings settings;
    std::uint16_t blockAlign;
    std::uint32_t byteRate, frames, dataSize;
    std::int32_t samplesTotal;
    std::uint32_t riffSize, size;
  } cases[] = {
      {{2, 16, 22050, 10}, 4, 88200, 22050, 88200, 44100, 88284, 88292},
      {{1, 16, 11025, 1}, 2, 22050, 1102, 2204, 1102, 2288, 2296},
      {{2, 8, 11025, 1}, 2, 22050, 1102, 2204, 2204, 2288, 2296},
      {{1, 8, 11025, 3}, 1, 11025, 3308, 3308, 3308, 3392, 3400},
      {{2, 16, 22050, 13}, 4, 88200, 28664, 114656, 57328, 114740, 114748},
      {{2, 16, 44100, 100}, 4, 176400, 441000, 1764000, 882000, 1764084, 1764092},
      {{1, 8, 11025, 1}, 1, 11025, 1102, 1102, 1102, 1186, 1194},
  };
  for (const auto& c : cases) {
    ToneState state;
    Apply(c.settings, state);
    const std::uint32_t size = PlanToneFile(state);
    SCOPED_TRACE(testing::Message() << c.settings.Channels << "ch " << c.settings.Bits << "bit "
                                    << c.settings.Rate << " " << c.settings.Tenths);
    EXPECT_EQ(state.Header.BlockAlign, c.blockAlign);
    EXPECT_EQ(state.Header.ByteRate, c.byteRate);
    EXPECT_EQ(state.Header.DataSize, c.dataSize);
    EXPECT_EQ(state.Header.DataSize / state.Header.BlockAlign, c.frames);
    EXPECT_EQ(state.SamplesTotal, c.samplesTotal);
    EXPECT_EQ(state.Header.RiffSize, c.riffSize);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(state.SamplesDone, 0);
  }
}

// The frame count follows from Real arithmetic; over all reachable pairs it
// departs from the floor rule in exactly nine places.
TEST(PlanToneFile, FrameCountDepartsFromFloorRuleOnlyAtTheNinePairs) {
  std::set<std::tuple<std::uint32_t, int, std::int32_t>> departures;
  for (const std::uint32_t rate : {11025u, 22050u, 44100u}) {
    for (int tenths = 1; tenths <= 100; ++tenths) {
      ToneState state;
      // One 8-bit channel makes SamplesTotal equal to the frame count.
      Apply({1, 8, rate, tenths}, state);
      PlanToneFile(state);
      // The rule in whole numbers: cut to a whole frame count, then raise an odd one by one. For
      // 22050 Hz and 13 tenths it gives 28665, then 28666; a Real result just under 28665 is cut
      // to 28664, already even, which is where the difference of exactly 2 comes from.
      std::int32_t floorRule = static_cast<std::int32_t>(rate * tenths / 10);
      if (floorRule % 2) ++floorRule;
      EXPECT_EQ(state.SamplesTotal % 2, 0);
      if (state.SamplesTotal != floorRule) {
        EXPECT_EQ(state.SamplesTotal, floorRule - 2);
        departures.emplace(rate, tenths, state.SamplesTotal);
      }
    }
  }
  const std::set<std::tuple<std::uint32_t, int, std::int32_t>> expected{
      {11025, 26, 28664},  {11025, 42, 46304},  {11025, 94, 103634},
      {22050, 13, 28664},  {22050, 21, 46304},  {22050, 47, 103634},
      {22050, 57, 125684}, {22050, 89, 196244}, {22050, 99, 218294},
  };
  EXPECT_EQ(departures, expected);
}

TEST(PlanToneFile, DefaultHeaderBytes) {
  ToneState state;
  Apply({}, state);
  PlanToneFile(state);
  const std::vector<std::uint8_t> expected{
      0x52, 0x49, 0x46, 0x46, 0xDC, 0x58, 0x01, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
      0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x22, 0x56, 0x00, 0x00, 0x88, 0x58,
      0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x88, 0x58, 0x01, 0x00};
  EXPECT_EQ(Bytes(&state.Header, sizeof state.Header), expected);
}

TEST(PlanToneFile, TrailerBytes) {
  ToneState state;
  Apply({1, 8, 44100, 77, 5, 6, true}, state);
  PlanToneFile(state);
  std::vector<std::uint8_t> expected{0x49, 0x4E, 0x46, 0x4F, 0x28, 0x00, 0x00, 0x00,
                                     0x49, 0x53, 0x46, 0x54, 0x20, 0x00, 0x00, 0x00,
                                     'O',  'r',  'v',  'a',  'n',  't',  'a'};
  // The 23 bytes listed are filled with blanks up to 47, and the closing zero makes 48.
  expected.resize(47, ' ');
  expected.push_back(0);
  EXPECT_EQ(Bytes(&state.Trailer, sizeof state.Trailer), expected);
}

TEST(PlanToneFile, StepsAndTwoPi) {
  const struct {
    std::int16_t freq;
    std::uint32_t rate;
    double step;
  } cases[] = {{440, 22050, 0.125379}, {1000, 22050, 0.284952}, {0, 44100, 0.0}, {10000, 11025, 5.699}};
  for (const auto& c : cases) {
    ToneState state;
    Apply({2, 16, c.rate, 10, c.freq, c.freq}, state);
    PlanToneFile(state);
    // The product is rounded before the division, and the test asks for equality to the last bit,
    // so dividing first could fail it. The literal steps below guard against a mistake shared by
    // both sides.
    const Real expected = (Real::FromInt(c.freq) * TwoPiReal()) / Real::FromInt(c.rate);
    EXPECT_EQ(state.LeftStep, expected);
    EXPECT_EQ(state.RightStep, expected);
    EXPECT_NEAR(state.LeftStep.ToDouble(), c.step, 5e-4);
  }
  ToneState state;
  Apply({}, state);
  PlanToneFile(state);
  const std::array<std::uint8_t, 6> twoPi{0x83, 0x21, 0xA2, 0xDA, 0x0F, 0x49};
  EXPECT_EQ(state.TwoPi.Encode(), twoPi);
}

TEST(PlanToneFile, ReplanUsesOnlyTheNewSettingsAndResetsTheRun) {
  ToneState state;
  Apply({}, state);
  PlanToneFile(state);
  // Leftovers of a half-finished run, which the second plan has to clear; its 3308 data bytes and
  // 92 others make 3400.
  state.SamplesDone = 1234;
  state.LeftPhase = Real::FromInt(3);
  state.RightPhase = Real::FromInt(2);
  Apply({1, 8, 11025, 3, 10000, 0}, state);
  EXPECT_EQ(PlanToneFile(state), 3400u);
  EXPECT_EQ(state.SamplesDone, 0);
  EXPECT_EQ(state.LeftPhase, Real());
  EXPECT_EQ(state.RightPhase, Real());
  EXPECT_EQ(state.Header.BlockAlign, 1);
  EXPECT_EQ(state.Header.Channels, 1);
  EXPECT_EQ(state.Header.SampleRate, 11025u);
}

}  // namespace

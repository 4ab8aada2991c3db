// FillBlock against an independent reference: a sine and arithmetic of at
// least quad precision, each result rounded to 40 bits by the reference's
// own rounding. Every sample must agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/synthesis.h"
#include "engine/tone_plan.h"
#include "engine/tone_settings.h"
#include "tests/engine/exact_settings.h"
#include "tests/engine/wide_reference.h"

namespace {

struct Channel {
  Wide Phase = 0, Step = 0;

  int Next(Wide twoPi, bool bits16, bool square) {
    const Wide s = Sin40(Phase);
    long v = static_cast<long>(trunc(Round40(s * (bits16 ? 16383 : 63))));
    Phase = Round40(Phase + Step);
    if (Phase > twoPi) Phase = Round40(Phase - twoPi);
    if (bits16) return square ? (v <= 0 ? -16383 : 16383) : static_cast<int>(v);
    v += 127;
    return square ? (v >= 128 ? 190 : 64) : static_cast<int>(v);
  }
};

TEST(FillBlockExactness, EverySampleMatchesTheReference) {
  struct Case {
    ToneSettings settings;
    double stepOverride;  // not 0: both steps set by hand after planning
  };
  std::vector<Case> cases;
  for (const ToneSettings& s : TableSettings()) cases.push_back({s, 0});
  // Steps finer than any plan makes, for the general phase arithmetic.
  cases.push_back({{2, 16, 22050, 30, 0, 0}, 0x1.0000000002p-17});  // lowest bit 2^-56
  cases.push_back({{1, 8, 11025, 30, 0, 0}, 0.7853981633974483});
  for (const auto& [c, stepOverride] : cases) {
    ToneState state;
    Apply(c, state);
    PlanToneFile(state);
    if (stepOverride != 0) {
      state.LeftStep = state.RightStep = Real::FromDouble(stepOverride);
    }
    const Wide twoPi = Round40(2 * WidePi());
    ASSERT_EQ(static_cast<double>(twoPi), state.TwoPi.ToDouble());
    Channel left{0, Round40(Round40(Wide(c.Left) * twoPi) / c.Rate)};
    Channel right{0, Round40(Round40(Wide(c.Right) * twoPi) / c.Rate)};
    if (stepOverride != 0) left.Step = right.Step = Round40(stepOverride);
    ASSERT_EQ(static_cast<double>(left.Step), state.LeftStep.ToDouble());
    ASSERT_EQ(static_cast<double>(right.Step), state.RightStep.ToDouble());

    const bool bits16 = c.Bits == 16;
    std::int64_t index = 0;
    do {
      FillBlock(state);
      for (int i = 0; i < state.BlockCount; ++i, ++index) {
        Channel& ch = (c.Channels == 2 && i % 2) ? right : left;
        const int expected = ch.Next(twoPi, bits16, c.Square);
        const int got = bits16 ? state.Samples16[i] : state.Samples8[i];
        ASSERT_EQ(got, expected) << "sample " << index << " of " << c.Channels << "ch " << c.Bits << "bit "
                                 << c.Rate << " " << c.Left << "/" << c.Right;
      }
    } while (state.SamplesDone != state.SamplesTotal);
    EXPECT_EQ(static_cast<double>(left.Phase), state.LeftPhase.ToDouble());
  }
}

// Steps that are whole multiples of 2^-52 and small, so that phases begin
// below 2^-12, where sums are exact, and climb through many power-of-two
// ranges; others too small to move a phase near 2 pi at all; phases set
// by hand just below a range boundary and exactly at 2 pi.
TEST(FillBlockExactness, SmallWholeUnitStepsMatchTheReference) {
  const struct {
    double step, left, right;
  } cases[] = {
      {0x1.23456789p-20, 0, 0x1.fffffffffp-3},
      {0x1.000000001p-12, 0x1.fffffffffp-1, 0},
      {0x1.5p-40, 0, 0x1.921fb544p+2},
      {0x1.8p-3, 0x1.921fb54442p+2, 0x1p-30},
      {0x1.80000004p-22, 0, 0x1p-13},  // the first block ends in [2^-12, 2^-11)
  };
  for (const auto& c : cases) {
    ToneState state;
    Apply({2, 16, 44100, 20, 0, 0}, state);
    PlanToneFile(state);
    state.LeftStep = state.RightStep = Real::FromDouble(c.step);
    state.LeftPhase = Real::FromDouble(c.left);
    state.RightPhase = Real::FromDouble(c.right);
    const Wide twoPi = Round40(2 * WidePi());
    Channel left{Round40(c.left), Round40(c.step)}, right{Round40(c.right), Round40(c.step)};
    ASSERT_EQ(static_cast<double>(left.Phase), state.LeftPhase.ToDouble());
    ASSERT_EQ(static_cast<double>(right.Phase), state.RightPhase.ToDouble());
    std::int64_t index = 0;
    do {
      FillBlock(state);
      for (int i = 0; i < state.BlockCount; ++i, ++index) {
        const int expected = (i % 2 ? right : left).Next(twoPi, true, false);
        ASSERT_EQ(state.Samples16[i], expected) << "sample " << index << " step " << c.step;
      }
      // A phase one unit off rarely changes a sample; the phases tell.
      ASSERT_EQ(static_cast<double>(left.Phase), state.LeftPhase.ToDouble()) << "sample " << index;
      ASSERT_EQ(static_cast<double>(right.Phase), state.RightPhase.ToDouble()) << "sample " << index;
    } while (state.SamplesDone != state.SamplesTotal);
  }
}

}  // namespace

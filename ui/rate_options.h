// The sample rates as the window offers them: the engine's list, in its
// order, each with the flag that mirrors it, its option text and its row.
#pragma once

#include <cstdint>
#include <iterator>

#include "engine/tone_settings.h"
#include "ui/control_places.h"
#include "ui/tone_window.h"

struct RateOption {
  std::uint32_t rate;
  const char* text;
  bool ToneWindow::*chosen;
  int row;
};

namespace rate_options_detail {
// True when text spells n in decimal.
constexpr bool Spells(const char* text, std::uint32_t n) {
  std::uint32_t value = 0;
  for (; *text != '\0'; ++text) value = value * 10 + std::uint32_t(*text - '0');
  return value == n;
}
}  // namespace rate_options_detail

inline constexpr RateOption RateOptions[] = {
    {SampleRates[0], "11025", &ToneWindow::Rate11025, painted::RateRows[0]},
    {SampleRates[1], "22050", &ToneWindow::Rate22050, painted::RateRows[1]},
    {SampleRates[2], "44100", &ToneWindow::Rate44100, painted::RateRows[2]},
};
static_assert(std::size(RateOptions) == std::size(SampleRates));
static_assert(rate_options_detail::Spells(RateOptions[0].text, RateOptions[0].rate) &&
              rate_options_detail::Spells(RateOptions[1].text, RateOptions[1].rate) &&
              rate_options_detail::Spells(RateOptions[2].text, RateOptions[2].rate));

// The option whose flag is set; the first when none is (never, once the
// window is set up).
inline const RateOption& ChosenRate(const ToneWindow& window) {
  for (const RateOption& option : RateOptions) {
    if (window.*option.chosen) return option;
  }
  return RateOptions[0];
}

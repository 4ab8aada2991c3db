// The progress bar that both front ends draw while a file is written.
#pragma once

#include <cstdint>

#include "engine/real.h"

constexpr int ProgressCells = 20;

// Filled cells: the whole part of done / total * ProgressCells, formed in
// the Real type so that a cell fills at the same sample in every front end.
inline int ProgressCellsFor(std::int32_t done, std::int32_t total) {
  const Real share = Real::FromInt(done) / Real::FromInt(total);
  return static_cast<int>((share * Real::FromInt(ProgressCells)).Trunc());
}

// The percentage shown beside the bar: whole cells, never the samples, so
// the number and the bar always agree.
constexpr int ProgressPercentFor(int cells) {
  static_assert(100 % ProgressCells == 0);
  return cells * (100 / ProgressCells);
}

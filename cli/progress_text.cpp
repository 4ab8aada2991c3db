/*
 * Formats one progress line that redraws itself through the leading carriage return; bar and
 * percentage share one cell count.
 */
#include "cli/progress_text.h"

#include <cstdio>

void FormatProgress(std::int32_t done, std::int32_t total, char* out, std::size_t size) {
  const int cells = ProgressCellsFor(done, total);
  char bar[ProgressCells + 1];
  for (int i = 0; i < ProgressCells; ++i) bar[i] = i < cells ? '#' : '-';
  bar[ProgressCells] = '\0';
  std::snprintf(out, size, "\r%3d %% [%s]", ProgressPercentFor(cells), bar);
}

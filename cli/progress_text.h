#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ProgressCells = 20;

// Filled cells of the bar: the whole part of done / total * 20, formed in
// the Real type.
int ProgressCellsFor(std::int32_t done, std::int32_t total);

// "\r 35 % [#######-------------]"; out needs 40 bytes.
void FormatProgress(std::int32_t done, std::int32_t total, char* out, std::size_t size);

#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/progress_cells.h"

// "\r 35 % [#######-------------]"; out needs 40 bytes.
void FormatProgress(std::int32_t done, std::int32_t total, char* out, std::size_t size);

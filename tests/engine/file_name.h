// Puts a name into the engine's 80-byte name buffer, as the window's edit does.
#pragma once

#include <cstring>

#include "engine/tone_state.h"

inline void SetFileName(ToneState& state, const char* name) {
  std::strncpy(state.FileName, name, sizeof state.FileName - 1);
}

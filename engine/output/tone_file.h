// The generator record with the file it is written to.
#pragma once

#include <cstdint>

#include "engine/output/file_service.h"
#include "engine/tone_state.h"

struct ToneFile : ToneState {
  OutputFile OutFile;
  std::uint16_t BytesWritten = 0;  // the count the file service reported for the last write
};

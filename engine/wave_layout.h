// The 44-byte RIFF/WAVE header and the 48-byte trailing INFO chunk, laid out
// byte for byte as in the file so that each is written whole.
#pragma once

#include <cstdint>

#include "engine/little_endian.h"

struct __attribute__((packed)) WaveHeader {
  char RiffId[4] = {};     // "RIFF"
  LeU32 RiffSize;          // file length - 8
  char WaveId[4] = {};     // "WAVE"
  char FmtId[4] = {};      // "fmt "
  LeU32 FmtSize;           // 16
  LeU16 FormatTag;         // 1: PCM
  LeU16 Channels;          // 1 or 2
  LeU32 SampleRate;        // frames per second
  LeU32 ByteRate;          // SampleRate * BlockAlign
  LeU16 BlockAlign;        // bytes per frame
  LeU16 BitsPerSample;     // 8 or 16
  char DataId[4] = {};     // "data"
  LeU32 DataSize;          // bytes of samples
};
static_assert(sizeof(WaveHeader) == 44);

// A top-level "INFO" chunk holding one "ISFT" (creating software) text.
struct __attribute__((packed)) InfoTrailer {
  char InfoId[4] = {};        // "INFO"
  LeU32 InfoSize;             // 40
  char SoftwareId[4] = {};    // "ISFT"
  LeU32 SoftwareSize;         // 32
  char SoftwareName[32] = {}; // "Orvanta", blanks, one NUL at the end
};
static_assert(sizeof(InfoTrailer) == 48);

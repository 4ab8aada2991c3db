// The pictures as compiled into the program, decoded by the test reader.
#pragma once

#include <gtest/gtest.h>

#include "resources/embedded_files.h"
#include "tests/resources/bitmap_reader.h"

// An unknown name gives an empty vector, which ReadBmp and ReadIco then refuse with a reason.
inline std::vector<std::uint8_t> EmbeddedBytes(const char* name) {
  const EmbeddedFile* file = FindEmbeddedFile(name);
  if (file == nullptr) return {};
  return {file->data, file->data + file->size};
}

// A failed read marks the test as failed but does not stop it. The caller goes on with an empty
// picture, on which At throws, so check the size before reading pixels.
inline BmpFile EmbeddedBmp(const char* name) {
  std::string error;
  auto bmp = ReadBmp(EmbeddedBytes(name), error);
  if (!bmp) ADD_FAILURE() << name << ": " << error;
  return bmp.value_or(BmpFile{});
}

inline IcoFile EmbeddedIco(const char* name) {
  std::string error;
  auto ico = ReadIco(EmbeddedBytes(name), error);
  if (!ico) ADD_FAILURE() << name << ": " << error;
  return ico.value_or(IcoFile{});
}

inline constexpr Colour kPanelGrey{192, 192, 192};
inline constexpr Colour kRed{255, 0, 0};

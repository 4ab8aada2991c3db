// The program's picture and icon files, compiled into the program as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct EmbeddedFile {
  const char* name;  // resource name: "WAVE", "SINE", "SQUARE", "ORVANTA_2"
  const std::uint8_t* data;
  std::size_t size;
};

std::span<const EmbeddedFile> AllEmbeddedFiles();

// Matches names without regard to case; nullptr when there is none.
const EmbeddedFile* FindEmbeddedFile(const char* name);

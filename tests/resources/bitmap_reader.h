// A small reader of uncompressed palette BMP and ICO files, written apart
// from the writer so that the two cannot share a mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Colour {
  int r, g, b;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct PaletteImage {
  // Header fields as stored.
  std::uint32_t headerSize = 0;
  std::int32_t storedWidth = 0, storedHeight = 0;
  std::uint16_t planes = 0, bitCount = 0;
  std::uint32_t compression = 0, coloursUsed = 0;
  std::vector<Colour> palette;
  // Decoded, top row first.
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<bool> mask;  // icons only: set where the AND mask is set

  Colour At(int x, int y) const { return palette.at(indices.at(std::size_t(y) * width + x)); }
};

struct BmpFile {
  std::uint16_t signature = 0;
  std::uint32_t fileSize = 0, pixelOffset = 0;
  PaletteImage image;
};

struct IcoFile {
  std::uint16_t reserved = 0, type = 0, count = 0;
  std::uint8_t width = 0, height = 0, colourCount = 0;
  std::uint16_t planes = 0, bitCount = 0;
  std::uint32_t bytesInResource = 0, imageOffset = 0;
  PaletteImage image;
};

// Empty with a reason in `error` when the bytes are not such a file.
std::optional<BmpFile> ReadBmp(const std::vector<std::uint8_t>& bytes, std::string& error);
std::optional<IcoFile> ReadIco(const std::vector<std::uint8_t>& bytes, std::string& error);

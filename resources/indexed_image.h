// A palette image held top-down, one palette index per byte.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IndexedImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 8;  // 4 or 8
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> indices;  // width * height, row 0 at the top

  std::uint8_t& at(int x, int y) { return indices[std::size_t(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return indices[std::size_t(y) * width + x]; }
};

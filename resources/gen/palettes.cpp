/*
 * Builds the fixed colour tables in a set order, since images refer to colours by position.
 */
#include "resources/gen/palettes.h"

#include <cmath>

// A cube colour sits at 36r + 6g + b in steps of 51: (0, 51, 255) is 0 + 6 + 5 = 11. Cube and
// greys fill 236 entries, and white pads the rest.
std::vector<Rgb> BannerPalette() {
  std::vector<Rgb> palette;
  palette.reserve(256);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette.push_back(Rgb{std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51)});
  for (int i = 0; i < 20; ++i) {
    const auto v = std::uint8_t(std::lround(i * 255.0 / 19.0));
    palette.push_back(Rgb{v, v, v});
  }
  while (palette.size() < 256) palette.push_back(Rgb{255, 255, 255});
  return palette;
}

std::vector<Rgb> StandardPalette16() {
  return {
      {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
      {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
      {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
  };
}

std::vector<Rgb> IconPalette16() {
  std::vector<Rgb> palette = StandardPalette16();
  // Replaced in place, so the other fifteen colours keep their indices.
  palette[1] = Rgb{191, 0, 0};
  return palette;
}

#include "resources/gen/wave_symbols.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "resources/gen/palettes.h"
#include "resources/gen/quantise.h"

namespace {

constexpr int kSize = 32;
const Rgb kPanelGrey{192, 192, 192};
const Rgb kRed{255, 0, 0};

IndexedImage BlankSymbol(const std::vector<Rgb>& palette, Rgb ground) {
  IndexedImage image;
  image.width = kSize;
  image.height = kSize;
  image.bitsPerPixel = 4;
  image.palette = palette;
  image.indices.assign(kSize * kSize, NearestIndex(palette, ground.r, ground.g, ground.b));
  return image;
}

std::uint8_t IndexOf(const std::vector<Rgb>& palette, Rgb c) {
  return NearestIndex(palette, c.r, c.g, c.b);
}

void FillRect(IndexedImage& image, int x0, int y0, int x1, int y1, std::uint8_t index) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) image.at(x, y) = index;
}

}  // namespace

IndexedImage DrawSineSymbol() {
  IndexedImage image = BlankSymbol(StandardPalette16(), kPanelGrey);
  const std::uint8_t red = IndexOf(image.palette, kRed);
  // Top row of the two-pixel line in each column: crest at x = 7..10,
  // trough at x = 18..21, back at the crest by x = 29..30. Hand-placed so the
  // flats stay symmetric, which a rounded cosine does not give at this size.
  static constexpr std::array<int, 31> kTop = {20, 19, 17, 15, 13, 12, 10, 9,  9,  9,  9,
                                               10, 12, 13, 15, 17, 19, 20, 22, 22, 22, 22,
                                               20, 19, 17, 15, 13, 12, 10, 9,  9};
  // Continue the period past either end so the end columns join like the rest.
  auto top = [](int x) { return x < 0 ? 22 : x >= int(kTop.size()) ? 9 : kTop[std::size_t(x)]; };
  for (int x = 0; x < int(kTop.size()); ++x) {
    // Each column reaches half-way to its neighbours' rows, so steep parts
    // stay two pixels thick across the line rather than only down it.
    int lo = top(x), hi = top(x) + 1;
    for (int n : {x - 1, x + 1}) {
      const int mid = top(x) + (top(n) - top(x)) / 2;
      lo = std::min(lo, mid);
      hi = std::max(hi, mid + 1);
    }
    FillRect(image, x, lo, x, hi, red);
  }
  return image;
}

IndexedImage DrawSquareSymbol() {
  IndexedImage image = BlankSymbol(StandardPalette16(), kPanelGrey);
  const std::uint8_t red = IndexOf(image.palette, kRed);
  FillRect(image, 0, 8, 1, 22, red);     // leading edge
  FillRect(image, 0, 8, 15, 9, red);     // high level
  FillRect(image, 14, 8, 15, 22, red);   // falling edge
  FillRect(image, 14, 21, 30, 22, red);  // low level
  FillRect(image, 29, 8, 30, 22, red);   // rising edge
  return image;
}

namespace {

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Centre line of the icon's arch in pixel-edge coordinates: a quarter sine
// rising from the left edge to the crest, then a quarter cosine falling
// into the bottom-right corner.
std::vector<std::array<double, 2>> ArchCentreLine() {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double startX = 1.0, startY = 19.0, crestX = 12.0, crestY = 6.0, endX = 31.5,
                   endY = 31.5;
  std::vector<std::array<double, 2>> points;
  for (int i = 0; i <= 64; ++i) {
    const double t = i / 64.0;
    points.push_back({startX + (crestX - startX) * t,
                      crestY + (startY - crestY) * (1 - std::sin(kPi / 2 * t))});
  }
  for (int i = 1; i <= 64; ++i) {
    const double t = i / 64.0;
    points.push_back({crestX + (endX - crestX) * t,
                      crestY + (endY - crestY) * (1 - std::cos(kPi / 2 * t))});
  }
  return points;
}

}  // namespace

IndexedImage DrawProgramIcon() {
  const std::vector<Rgb> palette = IconPalette16();
  IndexedImage icon = BlankSymbol(palette, kPanelGrey);
  const std::uint8_t black = IndexOf(palette, {0, 0, 0});
  const std::uint8_t white = IndexOf(palette, {255, 255, 255});
  const std::uint8_t shadow = IndexOf(palette, {128, 128, 128});
  const std::uint8_t red = IndexOf(palette, kRed);
  const std::uint8_t darkRed = IndexOf(palette, {191, 0, 0});

  // The arch first, on the bare face; the tile's edges then go over it,
  // except that the shadow darkens the arch instead of hiding it.
  const auto line = ArchCentreLine();
  for (int y = 1; y <= 30; ++y) {
    for (int x = 3; x <= 30; ++x) {
      double d = 1e9;
      for (std::size_t i = 1; i < line.size(); ++i) {
        d = std::min(d, DistanceToSegment(x + 0.5, y + 0.5, line[i - 1][0], line[i - 1][1],
                                          line[i][0], line[i][1]));
      }
      // Solid core, then a checkered fringe into the face for a softer edge.
      const bool inArch = d <= 1.5 || (d <= 2.3 && (x + y) % 2 == 0);
      if (!inArch) continue;
      const bool overShadow = x >= 29 || y >= 29;
      icon.at(x, y) = overShadow ? darkRed : red;
    }
  }

  // Raised tile: white light from the top left, a two-pixel shadow at the
  // bottom right, the corners stepped where the two meet.
  for (int i = 0; i < kSize; ++i) {
    icon.at(i, 0) = icon.at(i, 31) = icon.at(0, i) = icon.at(31, i) = black;
  }
  for (int i = 1; i <= 29; ++i) icon.at(i, 1) = icon.at(1, i) = white;
  for (int y = 1; y <= 28; ++y) icon.at(2, y) = white;
  auto shade = [&](int x, int y) {
    icon.at(x, y) = (icon.at(x, y) == red || icon.at(x, y) == darkRed) ? darkRed : shadow;
  };
  for (int i = 1; i <= 30; ++i) {
    shade(30, i);
    shade(i, 30);
  }
  for (int i = 2; i <= 29; ++i) {
    shade(29, i);
    shade(i, 29);
  }
  return icon;
}

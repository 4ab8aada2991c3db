/*
 * Converts between true-colour and palette images and picks reduced palettes. Quantise shifts each
 * pixel by its dither offset and hands it to NearestIndex, which skips entries outside the allowed
 * subset. MostUsedEntries derives such a subset from an image already quantised, so a second pass
 * can be held to fewer colours while its indices still refer to the full palette.
 */
#include "resources/gen/quantise.h"

#include <algorithm>
#include <cmath>

std::uint8_t NearestIndex(const std::vector<Rgb>& palette, int r, int g, int b,
                          const PaletteSubset& allowed) {
  int best = 0;
  // A negative distance means no candidate yet. If no entry is allowed, index 0 is returned.
  long bestDistance = -1;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (!allowed.empty() && !allowed[i]) continue;
    const long dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = int(i);
    }
  }
  return std::uint8_t(best);
}

IndexedImage Quantise(const QImage& source, const std::vector<Rgb>& palette, int bitsPerPixel,
                      double ditherAmplitude, const PaletteSubset& allowed) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // A known 32-bit format lets each scan line be read as QRgb below.
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  IndexedImage out;
  out.width = image.width();
  out.height = image.height();
  out.bitsPerPixel = bitsPerPixel;
  out.palette = palette;
  out.indices.resize(std::size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < out.width; ++x) {
      // With amplitude 40, cell 0 gives 40 * (0.5 / 16 - 0.5) = -18.75 and cell 15 gives +18.75,
      // so the offsets average to zero. All three channels get the same shift.
      const double offset = ditherAmplitude * ((kBayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5);
      auto level = [offset](int v) { return std::clamp(int(std::lround(v + offset)), 0, 255); };
      out.at(x, y) = NearestIndex(palette, level(qRed(line[x])), level(qGreen(line[x])),
                                  level(qBlue(line[x])), allowed);
    }
  }
  return out;
}

QImage ToTrueColour(const IndexedImage& image) {
  QImage out(image.width, image.height, QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.palette[image.at(x, y)];
      out.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return out;
}

PaletteSubset MostUsedEntries(const IndexedImage& image, std::size_t count,
                              const std::vector<std::uint8_t>& required) {
  std::vector<std::size_t> uses(image.palette.size(), 0);
  for (std::uint8_t index : image.indices) ++uses[index];
  std::vector<std::size_t> order(image.palette.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so equal counts keep palette order and the choice is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return uses[a] > uses[b]; });
  PaletteSubset subset(image.palette.size(), false);
  for (std::uint8_t index : required) subset[index] = true;
  // Counted from the subset, so a colour listed twice in `required` takes one place. If the
  // required entries already reach `count`, all stay and none are added.
  std::size_t chosen = std::size_t(std::count(subset.begin(), subset.end(), true));
  // The order is by falling use, so the first unused entry ends the search and the subset may stay
  // smaller than `count`.
  for (std::size_t i = 0; i < order.size() && chosen < count && uses[order[i]] > 0; ++i) {
    if (!subset[order[i]]) {
      subset[order[i]] = true;
      ++chosen;
    }
  }
  return subset;
}

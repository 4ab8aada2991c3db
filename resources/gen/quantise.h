// Maps true-colour pixels onto a fixed palette.
#pragma once

#include <QImage>

#include "resources/indexed_image.h"

// Palette entries a mapping may use; empty means all of them.
using PaletteSubset = std::vector<bool>;

// Index of the palette entry nearest to (r, g, b); the lowest index wins ties.
std::uint8_t NearestIndex(const std::vector<Rgb>& palette, int r, int g, int b,
                          const PaletteSubset& allowed = {});

// Nearest-colour mapping; `ditherAmplitude` > 0 adds a 4x4 ordered dither of
// that many levels peak to peak before the lookup, which gives film-like grain.
IndexedImage Quantise(const QImage& image, const std::vector<Rgb>& palette, int bitsPerPixel,
                      double ditherAmplitude = 0.0, const PaletteSubset& allowed = {});

// The `count` entries an image uses most, plus every entry in `required`.
PaletteSubset MostUsedEntries(const IndexedImage& image, std::size_t count,
                              const std::vector<std::uint8_t>& required);

// The palette colours of an indexed image as a true-colour image.
QImage ToTrueColour(const IndexedImage& image);

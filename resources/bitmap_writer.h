// Serialises palette images as Windows BMP and ICO files.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/indexed_image.h"

// An uncompressed BMP with the image's palette and depth.
std::vector<std::uint8_t> EncodeBmp(const IndexedImage& image);

// An ICO file holding this one image, its AND mask all clear (fully opaque).
std::vector<std::uint8_t> EncodeIco(const IndexedImage& image);

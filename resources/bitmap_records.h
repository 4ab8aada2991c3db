// On-disk records of BMP and ICO files, byte for byte as stored.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct BmpFileHeader {
  std::uint16_t type;  // "BM"
  std::uint32_t fileSize;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  // Counted from the start of the file: with 16 colours, 14 + 40 + 64 = 118.
  std::uint32_t pixelOffset;
};
// Without the packing, two padding bytes after type would align fileSize and make this 16 bytes,
// shifting the offsets that the encoder computes with sizeof.
static_assert(sizeof(BmpFileHeader) == 14);

struct BmpInfoHeader {
  std::uint32_t headerSize;  // 40
  std::int32_t width;
  std::int32_t height;  // positive: rows stored bottom-up
  std::uint16_t planes;
  std::uint16_t bitCount;
  std::uint32_t compression;  // 0: uncompressed
  std::uint32_t imageSize;
  std::int32_t xPixelsPerMetre;
  std::int32_t yPixelsPerMetre;
  std::uint32_t coloursUsed;
  std::uint32_t coloursImportant;
};
static_assert(sizeof(BmpInfoHeader) == 40);

// Blue comes first, the reverse of the usual red, green, blue order.
struct PaletteEntry {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  std::uint8_t reserved;
};
static_assert(sizeof(PaletteEntry) == 4);

struct IconDirHeader {
  std::uint16_t reserved;
  std::uint16_t type;  // 1: icon
  std::uint16_t count;
};
static_assert(sizeof(IconDirHeader) == 6);

struct IconDirEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t colourCount;
  std::uint8_t reserved;
  std::uint16_t planes;
  std::uint16_t bitCount;
  // Covers the info header, palette, colour rows and mask rows, but not the directory itself.
  std::uint32_t bytesInResource;
  std::uint32_t imageOffset;
};
static_assert(sizeof(IconDirEntry) == 16);

#pragma pack(pop)

constexpr std::uint16_t kBmpSignature = 0x4D42;  // 'B', 'M' read little-endian

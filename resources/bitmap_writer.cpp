/*
 * Turns a palette image into the complete bytes of a BMP file or a single-image icon. Both
 * encoders validate first, derive sizes and offsets from the record sizes, then append headers,
 * palette and pixel rows to one vector. Header fields go one by one through LittleEndianWriter,
 * while pixel rows are written into the vector directly. Nothing is patched afterwards, so sizes
 * must be right before the first record and the calls must follow file order.
 */
#include "resources/bitmap_writer.h"

#include <stdexcept>

#include "resources/bitmap_records.h"

namespace {

// Appends each field least significant byte first, whatever the host order.
class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) {
    // Low byte first: 0x4D42 goes out as 42, 4D.
    u8(std::uint8_t(v));
    u8(std::uint8_t(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(std::uint16_t(v));
    u16(std::uint16_t(v >> 16));
  }
  // The conversion keeps the two's complement bits, so -1 is written as FF FF FF FF.
  void i32(std::int32_t v) { u32(std::uint32_t(v)); }

 private:
  // A reference, because PutPixels appends to the same vector directly; each write lands at its
  // current end.
  std::vector<std::uint8_t>& out_;
};

// Each Put must write its record's fields in order and exactly sizeof bytes in total, since the
// encoders compute offsets from sizeof.
void Put(LittleEndianWriter& w, const BmpFileHeader& h) {
  w.u16(h.type);
  w.u32(h.fileSize);
  w.u16(h.reserved1);
  w.u16(h.reserved2);
  w.u32(h.pixelOffset);
}

void Put(LittleEndianWriter& w, const BmpInfoHeader& h) {
  w.u32(h.headerSize);
  w.i32(h.width);
  w.i32(h.height);
  w.u16(h.planes);
  w.u16(h.bitCount);
  w.u32(h.compression);
  w.u32(h.imageSize);
  w.i32(h.xPixelsPerMetre);
  w.i32(h.yPixelsPerMetre);
  w.u32(h.coloursUsed);
  w.u32(h.coloursImportant);
}

void Put(LittleEndianWriter& w, const PaletteEntry& e) {
  w.u8(e.blue);
  w.u8(e.green);
  w.u8(e.red);
  w.u8(e.reserved);
}

void Put(LittleEndianWriter& w, const IconDirHeader& h) {
  w.u16(h.reserved);
  w.u16(h.type);
  w.u16(h.count);
}

void Put(LittleEndianWriter& w, const IconDirEntry& e) {
  w.u8(e.width);
  w.u8(e.height);
  w.u8(e.colourCount);
  w.u8(e.reserved);
  w.u16(e.planes);
  w.u16(e.bitCount);
  w.u32(e.bytesInResource);
  w.u32(e.imageOffset);
}

void Validate(const IndexedImage& image) {
  if (image.bitsPerPixel != 4 && image.bitsPerPixel != 8) {
    throw std::invalid_argument("only 4 and 8 bits per pixel are written");
  }
  const std::size_t maxColours = std::size_t(1) << image.bitsPerPixel;
  // The signs are tested before the product, so a negative size is never converted to a huge
  // unsigned one.
  if (image.width <= 0 || image.height <= 0 || image.palette.empty() ||
      image.palette.size() > maxColours ||
      image.indices.size() != std::size_t(image.width) * image.height) {
    throw std::invalid_argument("malformed palette image");
  }
  // This also keeps 4-bit indices below 16, so none can spill into the neighbouring pixel's nibble
  // in PutPixels.
  for (std::uint8_t index : image.indices) {
    if (index >= image.palette.size()) throw std::invalid_argument("index outside the palette");
  }
}

// Rows are padded to a multiple of four bytes, as both formats require.
std::uint32_t RowBytes(int width, int bitsPerPixel) {
  // Rounds the bits up to whole 32-bit words: 5 pixels at 4 bits are 20 bits, 51 / 32 = 1 word, 4
  // bytes; 9 pixels need 8 bytes.
  return std::uint32_t((width * bitsPerPixel + 31) / 32 * 4);
}

BmpInfoHeader InfoHeaderFor(const IndexedImage& image, int storedHeight, std::uint32_t imageSize) {
  BmpInfoHeader info{};
  info.headerSize = sizeof(BmpInfoHeader);
  info.width = image.width;
  info.height = storedHeight;
  info.planes = 1;
  info.bitCount = std::uint16_t(image.bitsPerPixel);
  info.compression = 0;
  info.imageSize = imageSize;
  // The palette may be shorter than the bit depth allows; this count tells a reader where it ends.
  info.coloursUsed = std::uint32_t(image.palette.size());
  info.coloursImportant = 0;
  return info;
}

void PutPalette(LittleEndianWriter& w, const IndexedImage& image) {
  for (const Rgb& c : image.palette) Put(w, PaletteEntry{c.b, c.g, c.r, 0});
}

void PutPixels(std::vector<std::uint8_t>& out, const IndexedImage& image) {
  const std::uint32_t rowBytes = RowBytes(image.width, image.bitsPerPixel);
  // Last row first, matching the positive height in the header.
  for (int y = image.height - 1; y >= 0; --y) {
    // Each row is laid out in place at the end, its padding zero.
    const std::size_t start = out.size();
    // The zero fill is also what lets the 4-bit case combine two pixels with |=.
    out.resize(start + rowBytes, 0);
    // Taken after the resize, which may move the vector's storage.
    std::uint8_t* row = out.data() + start;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t index = image.at(x, y);
      if (image.bitsPerPixel == 8) {
        row[std::size_t(x)] = index;
      } else {
        // The left pixel of each pair sits in the high nibble.
        row[std::size_t(x / 2)] |= (x % 2 == 0) ? std::uint8_t(index << 4) : index;
      }
    }
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const IndexedImage& image) {
  Validate(image);
  const std::uint32_t imageSize = RowBytes(image.width, image.bitsPerPixel) * image.height;
  const std::uint32_t pixelOffset = std::uint32_t(sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) +
                                                  image.palette.size() * sizeof(PaletteEntry));
  BmpFileHeader file{};
  file.type = kBmpSignature;
  // For 5 by 3 pixels at 4 bits with 16 colours: 118 + 3 rows of 4 bytes = 130.
  file.fileSize = pixelOffset + imageSize;
  file.pixelOffset = pixelOffset;

  std::vector<std::uint8_t> out;
  out.reserve(file.fileSize);
  LittleEndianWriter w(out);
  Put(w, file);
  Put(w, InfoHeaderFor(image, image.height, imageSize));
  PutPalette(w, image);
  PutPixels(out, image);
  return out;
}

std::vector<std::uint8_t> EncodeIco(const IndexedImage& image) {
  Validate(image);
  if (image.width > 256 || image.height > 256) throw std::invalid_argument("icon too large");
  const std::uint32_t colourBytes = RowBytes(image.width, image.bitsPerPixel) * image.height;
  // The mask has one bit per pixel with its own row padding: 32 by 32 takes 4 * 32 = 128 bytes.
  const std::uint32_t maskBytes = RowBytes(image.width, 1) * image.height;
  const std::uint32_t imageBytes = std::uint32_t(sizeof(BmpInfoHeader) +
                                                 image.palette.size() * sizeof(PaletteEntry)) +
                                   colourBytes + maskBytes;

  IconDirEntry entry{};
  entry.width = std::uint8_t(image.width);  // 256 is stored as 0
  entry.height = std::uint8_t(image.height);
  // 4 bits give 16; the 256 colours of 8 bits do not fit in a byte, so 0 is stored.
  entry.colourCount = image.bitsPerPixel < 8 ? std::uint8_t(1u << image.bitsPerPixel) : 0;
  entry.planes = 1;
  entry.bitCount = std::uint16_t(image.bitsPerPixel);
  entry.bytesInResource = imageBytes;
  // The image follows the single directory entry: 6 + 16 = 22.
  entry.imageOffset = sizeof(IconDirHeader) + sizeof(IconDirEntry);

  std::vector<std::uint8_t> out;
  out.reserve(entry.imageOffset + imageBytes);
  LittleEndianWriter w(out);
  Put(w, IconDirHeader{0, 1, 1});
  Put(w, entry);
  // The stored height covers the colour rows and the mask rows together.
  Put(w, InfoHeaderFor(image, image.height * 2, colourBytes + maskBytes));
  PutPalette(w, image);
  PutPixels(out, image);
  // Clear mask bits let the colour pixels show, so the whole icon is opaque.
  out.insert(out.end(), maskBytes, 0);
  return out;
}

/*
 * Decodes uncompressed 4-bit and 8-bit palette pictures from bytes in memory. ReadBmp and ReadIco
 * read their own file header through a Cursor, then pass the position of the info header to
 * ReadDib, which fills the PaletteImage. A Cursor notes an overrun in `ok` and carries on, so a
 * run of fields is read first and checked once afterwards. Each failure leaves a reason in
 * `error`.
 */
#include "tests/resources/bitmap_reader.h"

namespace {

// Refers to the caller's bytes without copying them, so they must outlive it. Once `ok` is false
// nothing here sets it back.
struct Cursor {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at;
  bool ok = true;

  // Up to four bytes, little-endian.
  std::uint32_t Take(int count) {
    // An overrun yields 0 and leaves the position alone. Since 0 is also a valid value, only `ok`
    // tells the two apart.
    if (at + std::size_t(count) > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    // The first byte is the lowest: 0x42 then 0x4D gives 0x4D42, the signature ReadBmp looks for.
    for (int i = 0; i < count; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
    at += std::size_t(count);
    return v;
  }
  void Skip(std::size_t count) {
    if (at + count > bytes.size()) ok = false;
    at += count;
  }
};

// The DIB part shared by both formats: info header, palette, pixel rows
// bottom-up and, for icons, the mask rows after them.
bool ReadDib(const std::vector<std::uint8_t>& bytes, std::size_t offset,
             std::optional<std::size_t> pixelOffset, bool isIcon, PaletteImage& image,
             std::string& error) {
  Cursor c{bytes, offset};
  image.headerSize = c.Take(4);
  image.storedWidth = std::int32_t(c.Take(4));
  image.storedHeight = std::int32_t(c.Take(4));
  image.planes = std::uint16_t(c.Take(2));
  image.bitCount = std::uint16_t(c.Take(2));
  image.compression = c.Take(4);
  c.Skip(4 * 3);  // image size, resolution
  image.coloursUsed = c.Take(4);
  c.Skip(4);
  // The comma expression stores the reason first and then returns false.
  if (!c.ok || image.headerSize != 40) return error = "bad info header", false;
  if (image.bitCount != 4 && image.bitCount != 8) return error = "unexpected depth", false;
  if (image.compression != 0) return error = "compressed", false;
  // A stored count of 0 stands for the full palette, 16 entries at 4 bits or 256 at 8.
  const std::uint32_t colours = image.coloursUsed ? image.coloursUsed : 1u << image.bitCount;
  for (std::uint32_t i = 0; i < colours; ++i) {
    // Entries are stored blue, green, red and a fourth byte. The declarators are evaluated left to
    // right, so their order must stay as it is.
    const int b = int(c.Take(1)), g = int(c.Take(1)), r = int(c.Take(1));
    c.Skip(1);
    image.palette.push_back({r, g, b});
  }
  if (!c.ok) return error = "palette cut short", false;

  image.width = image.storedWidth;
  // An icon's stored height counts the colour rows and the mask rows together: 64 stored means 32
  // shown.
  image.height = isIcon ? image.storedHeight / 2 : image.storedHeight;
  if (image.width <= 0 || image.height <= 0) return error = "bad size", false;
  // A BMP names where its pixels start; an icon's follow straight after the palette.
  std::size_t rowStart = pixelOffset.value_or(c.at);
  // Rows are padded to whole groups of 4 bytes: 414 pixels at 8 bits take 416 bytes.
  const std::size_t rowBytes = std::size_t((image.width * image.bitCount + 31) / 32 * 4);
  const std::size_t maskRowBytes = std::size_t((image.width + 31) / 32 * 4);
  const std::size_t needed =
      rowStart + rowBytes * image.height + (isIcon ? maskRowBytes * image.height : 0);
  if (needed > bytes.size()) return error = "pixels cut short", false;
  image.indices.assign(std::size_t(image.width) * image.height, 0);
  for (int row = 0; row < image.height; ++row) {
    const std::size_t base = rowStart + rowBytes * row;
    // Row 0 in the file is the bottom of the picture, so it lands at y = height - 1.
    const int y = image.height - 1 - row;
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t index = bytes[base + (image.bitCount == 8 ? x : x / 2)];
      // Two pixels share a byte, the left one in the high half: 0x3A gives 3, then 10.
      if (image.bitCount == 4) index = (x % 2 == 0) ? index >> 4 : index & 0x0F;
      // The palette may be shorter than the depth allows. Refusing such an index here keeps
      // PaletteImage::At from throwing later.
      if (index >= image.palette.size()) return error = "index outside the palette", false;
      image.indices[std::size_t(y) * image.width + x] = index;
    }
  }
  if (isIcon) {
    const std::size_t maskStart = rowStart + rowBytes * image.height;
    image.mask.assign(std::size_t(image.width) * image.height, false);
    for (int row = 0; row < image.height; ++row) {
      const int y = image.height - 1 - row;
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t byte = bytes[maskStart + maskRowBytes * row + x / 8];
        // The leftmost of eight pixels is the top bit: x = 10 reads byte 1 of the row, shifted
        // down by 5.
        image.mask[std::size_t(y) * image.width + x] = (byte >> (7 - x % 8)) & 1;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<BmpFile> ReadBmp(const std::vector<std::uint8_t>& bytes, std::string& error) {
  BmpFile file;
  Cursor c{bytes, 0};
  file.signature = std::uint16_t(c.Take(2));
  file.fileSize = c.Take(4);
  c.Skip(4);
  file.pixelOffset = c.Take(4);
  if (!c.ok || file.signature != 0x4D42) {
    error = "not a BMP";
    return std::nullopt;
  }
  // The info header follows the 14 bytes of file header read above: 2 + 4 + 4 + 4.
  if (!ReadDib(bytes, 14, file.pixelOffset, false, file.image, error)) return std::nullopt;
  return file;
}

std::optional<IcoFile> ReadIco(const std::vector<std::uint8_t>& bytes, std::string& error) {
  IcoFile file;
  Cursor c{bytes, 0};
  file.reserved = std::uint16_t(c.Take(2));
  file.type = std::uint16_t(c.Take(2));
  file.count = std::uint16_t(c.Take(2));
  // From here on the fields belong to the first directory entry. Further entries are not read,
  // even when count is above 1.
  file.width = std::uint8_t(c.Take(1));
  file.height = std::uint8_t(c.Take(1));
  file.colourCount = std::uint8_t(c.Take(1));
  c.Skip(1);
  file.planes = std::uint16_t(c.Take(2));
  file.bitCount = std::uint16_t(c.Take(2));
  file.bytesInResource = c.Take(4);
  file.imageOffset = c.Take(4);
  if (!c.ok || file.type != 1 || file.count == 0) {
    error = "not an icon file";
    return std::nullopt;
  }
  if (!ReadDib(bytes, file.imageOffset, std::nullopt, true, file.image, error)) return std::nullopt;
  return file;
}

/*
 * Checks how the embedded pictures are stored: header fields, palettes, file sizes and the icon's
 * mask. Expected sizes are worked out from width, depth and palette length and held against the
 * real number of bytes, so surplus or missing data shows up. The banner is examined further: its
 * palette entry by entry, its number of distinct colours, and its double-size form against the
 * single-size one at sampled pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/resources/embedded_pictures.h"

namespace {

struct BitmapFormat {
  const char* name;
  int width, height, bitCount, paletteSize;
};

class BitmapFormatTest : public testing::TestWithParam<BitmapFormat> {};

TEST_P(BitmapFormatTest, HeadersDescribeTheStoredPicture) {
  const BitmapFormat& want = GetParam();
  const std::vector<std::uint8_t> bytes = EmbeddedBytes(want.name);
  const BmpFile bmp = EmbeddedBmp(want.name);
  EXPECT_EQ(bmp.fileSize, bytes.size());
  // File header, info header, then 4 bytes a palette entry: 1078 for 256 colours, 118 for 16.
  EXPECT_EQ(bmp.pixelOffset, 14u + 40u + 4u * unsigned(want.paletteSize));
  EXPECT_EQ(bmp.image.storedWidth, want.width);
  EXPECT_EQ(bmp.image.storedHeight, want.height);  // positive: bottom-up rows
  EXPECT_EQ(bmp.image.planes, 1);
  EXPECT_EQ(bmp.image.bitCount, want.bitCount);
  EXPECT_EQ(bmp.image.compression, 0u);
  EXPECT_EQ(bmp.image.palette.size(), std::size_t(want.paletteSize));
  // Rows are rounded up to whole groups of 4 bytes. SINE has 16 bytes a row, so its file is 118 +
  // 16 * 32 = 630 bytes; WAVE has 416 a row, which makes 1078 + 416 * 83 = 35606.
  const std::size_t rowBytes = std::size_t((want.width * want.bitCount + 31) / 32 * 4);
  EXPECT_EQ(bytes.size(), bmp.pixelOffset + rowBytes * want.height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BitmapFormatTest,
                         testing::Values(BitmapFormat{"WAVE", 414, 83, 8, 256},
                                         BitmapFormat{"WAVE@2X", 828, 166, 8, 256},
                                         BitmapFormat{"SINE", 32, 32, 4, 16},
                                         BitmapFormat{"SQUARE", 32, 32, 4, 16}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Test names may not contain '@', so WAVE@2X runs as WAVE_2X.
                           if (auto at = name.find('@'); at != std::string::npos) name[at] = '_';
                           return name;
                         });

// The 2x banner is the banner: the same palette, and its white frame and
// bottom row at twice the places.
TEST(FineBanner, IsTheBannerAtTwiceTheSize) {
  const BmpFile one = EmbeddedBmp("WAVE");
  const BmpFile two = EmbeddedBmp("WAVE@2X");
  EXPECT_EQ(two.image.palette, one.image.palette);
  const auto white = [](const BmpFile& bmp, int x, int y) {
    return bmp.image.At(x, y) == Colour{255, 255, 255};
  };
  for (int x = 0; x < 414; x += 7) {
    EXPECT_TRUE(white(one, x, 82)) << x;
    // A pixel at (x, y) becomes the two by two block starting at (2x, 2y). Two opposite corners of
    // the block are sampled: for x = 7 these are (14, 164) and (15, 165).
    EXPECT_TRUE(white(two, 2 * x, 164) && white(two, 2 * x + 1, 165)) << x;
  }
  // The frame's bottom and left edges (the name's letters cross its top).
  for (int x = 8; x <= 406; x += 9) {
    ASSERT_TRUE(white(one, x, 75)) << x;
    EXPECT_TRUE(white(two, 2 * x, 150) && white(two, 2 * x + 1, 151)) << x;
  }
  for (int y = 7; y <= 75; y += 4) {
    ASSERT_TRUE(white(one, 8, y)) << y;
    EXPECT_TRUE(white(two, 16, 2 * y) && white(two, 17, 2 * y + 1)) << y;
  }
}

TEST(BannerPalette, IsTheColourCubeThenTheGreyRampThenWhite) {
  const BmpFile bmp = EmbeddedBmp("WAVE");
  ASSERT_EQ(bmp.image.palette.size(), 256u);
  std::vector<Colour> want;
  const int levels[] = {0, 51, 102, 153, 204, 255};
  // Red changes slowest and blue fastest, so a colour sits at 36 * red + 6 * green + blue, counted
  // in levels. {0, 51, 255} is 0 + 6 + 5, entry 11.
  for (int r : levels)
    for (int g : levels)
      for (int b : levels) want.push_back({r, g, b});
  for (int i = 0; i < 20; ++i) {
    // Twenty even steps from 0 to 255, rounded: i = 1 is 13.42 and gives 13, i = 19 gives 255.
    const int v = int(std::lround(i * 255.0 / 19.0));
    want.push_back({v, v, v});
  }
  // The cube's 216 entries and the 20 greys make 236; white fills entries 236 to 255.
  want.resize(256, Colour{255, 255, 255});
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bmp.image.palette[i], want[i]) << "entry " << i;
  }
  // The two ends of the grey ramp, stated outright so that they do not depend on the rounding
  // above.
  EXPECT_EQ(bmp.image.palette[216], (Colour{0, 0, 0}));
  EXPECT_EQ(bmp.image.palette[235], (Colour{255, 255, 255}));
}

TEST(BannerPalette, PictureUsesSixtyOneColours) {
  const BmpFile bmp = EmbeddedBmp("WAVE");
  std::set<std::tuple<int, int, int>> used;
  for (int y = 0; y < bmp.image.height; ++y)
    for (int x = 0; x < bmp.image.width; ++x) {
      const Colour c = bmp.image.At(x, y);
      // Colours are counted by value, not by index. The palette holds black and white more than
      // once, and such repeats count as one.
      used.insert({c.r, c.g, c.b});
    }
  EXPECT_EQ(used.size(), 61u);
}

TEST(IconFile, HoldsOneOpaqueSixteenColourImage) {
  const std::vector<std::uint8_t> bytes = EmbeddedBytes("ORVANTA_2");
  const IcoFile ico = EmbeddedIco("ORVANTA_2");
  EXPECT_EQ(ico.reserved, 0);
  EXPECT_EQ(ico.type, 1);
  EXPECT_EQ(ico.count, 1);
  EXPECT_EQ(ico.width, 32);
  EXPECT_EQ(ico.height, 32);
  EXPECT_EQ(ico.colourCount, 16);
  EXPECT_EQ(ico.bitCount, 4);
  // 6 bytes of file header and one directory entry of 16 bytes.
  EXPECT_EQ(ico.imageOffset, 22u);
  // The image must run to the very end of the file: 22 + 744 = 766 bytes.
  EXPECT_EQ(ico.imageOffset + ico.bytesInResource, bytes.size());
  // Colour rows of 16 bytes, then mask rows of 4 bytes, after header and palette.
  EXPECT_EQ(ico.bytesInResource, 40u + 16u * 4u + 32u * 16u + 32u * 4u);
  EXPECT_EQ(ico.image.storedWidth, 32);
  // Twice the picture's height, because the mask rows are counted in.
  EXPECT_EQ(ico.image.storedHeight, 64);
  EXPECT_EQ(ico.image.bitCount, 4);
  EXPECT_EQ(ico.image.palette.size(), 16u);
  for (std::size_t i = 0; i < ico.image.mask.size(); ++i) {
    // A clear mask bit leaves the pixel opaque. The mask is stored row by row, so i % 32 is the
    // column and i / 32 the row.
    EXPECT_FALSE(ico.image.mask[i]) << "transparent pixel " << i % 32 << "," << i / 32;
  }
}

TEST(IconFile, PaletteHoldsEveryColourTheIconUses) {
  const IcoFile ico = EmbeddedIco("ORVANTA_2");
  const std::vector<Colour> needed = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128},
                                      {192, 192, 192}, {255, 0, 0},     {191, 0, 0}};
  for (const Colour& c : needed) {
    EXPECT_NE(std::find(ico.image.palette.begin(), ico.image.palette.end(), c),
              ico.image.palette.end())
        << c.r << "," << c.g << "," << c.b;
  }
  // The check in the other direction: the palette may hold more colours than these six, but no
  // pixel may use them.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Colour c = ico.image.At(x, y);
      EXPECT_NE(std::find(needed.begin(), needed.end(), c), needed.end()) << x << "," << y;
    }
}

}  // namespace

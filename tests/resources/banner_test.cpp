/*
 * Checks the decoded "WAVE" picture against fixed positions and colours. The fixture decodes the
 * embedded picture afresh for each test and asserts its 414 by 83 size, so that the literal
 * coordinates in the tests have pixels behind them. Some tests read single pixels; others scan the
 * whole picture for one colour and hold its bounding box against limits. Row 0 is the top row, as
 * the reader stores it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "tests/resources/embedded_pictures.h"

namespace {

const Colour kWhite{255, 255, 255};
const Colour kRoyalBlue{0, 51, 255};
const Colour kMagenta{255, 0, 255};
const Colour kCyan{0, 255, 255};
const Colour kLineRed{255, 0, 51};
const Colour kYellow{255, 255, 0};

class BannerTest : public testing::Test {
 protected:
  // When decoding fails, EmbeddedBmp hands back an empty picture. The size assertions then end the
  // test before its body runs, where At would throw on the empty index list.
  void SetUp() override {
    bmp_ = EmbeddedBmp("WAVE");
    ASSERT_EQ(bmp_.image.width, 414);
    ASSERT_EQ(bmp_.image.height, 83);
  }
  Colour At(int x, int y) const { return bmp_.image.At(x, y); }

  struct Extent {
    // The starting corners lie outside the picture on the far side, so the first matching pixel
    // replaces all four.
    int count = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  };
  Extent ExtentOf(Colour c) const {
    Extent e;
    for (int y = 0; y < 83; ++y)
      for (int x = 0; x < 414; ++x)
        if (At(x, y) == c) {
          ++e.count;
          e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
          e.x1 = std::max(e.x1, x), e.y1 = std::max(e.y1, y);
        }
    return e;
  }

  BmpFile bmp_;
};

TEST_F(BannerTest, BottomRowIsWhite) {
  for (int x = 0; x < 414; ++x) EXPECT_EQ(At(x, 82), kWhite) << "x " << x;
}

TEST_F(BannerTest, ThinWhiteRectangleFramesTheContent) {
  for (int y = 7; y <= 75; ++y) {
    EXPECT_EQ(At(8, y), kWhite) << "left, y " << y;
    EXPECT_EQ(At(406, y), kWhite) << "right, y " << y;
  }
  for (int x = 8; x <= 406; ++x) EXPECT_EQ(At(x, 75), kWhite) << "bottom, x " << x;
  // The top edge shows beside the name; the tallest letters cross it.
  for (int x = 8; x <= 60; ++x) EXPECT_EQ(At(x, 7), kWhite) << "top, x " << x;
  for (int x = 390; x <= 406; ++x) EXPECT_EQ(At(x, 7), kWhite) << "top, x " << x;
  int crossing = 0;
  // Adds at most one per column, however many of the two rows are blue there.
  for (int x = 62; x <= 384; ++x) crossing += At(x, 7) == kRoyalBlue || At(x, 6) == kRoyalBlue;
  EXPECT_GT(crossing, 0);
  // Nothing else white runs along just inside or outside the frame.
  EXPECT_NE(At(7, 40), kWhite);
  EXPECT_NE(At(9, 50), kWhite);
}

TEST_F(BannerTest, EmblemHasAWhiteBorderOnMottledGreen) {
  for (int x = 11; x <= 39; ++x) {
    EXPECT_EQ(At(x, 11), kWhite) << x;
    EXPECT_EQ(At(x, 35), kWhite) << x;
  }
  for (int y = 11; y <= 35; ++y) {
    EXPECT_EQ(At(11, y), kWhite) << y;
    EXPECT_EQ(At(39, y), kWhite) << y;
  }
  // The loops cover the 27 by 23 pixels within the border, so inside ends at 621.
  int green = 0, inside = 0;
  std::set<std::tuple<int, int, int>> shades;
  for (int y = 12; y <= 34; ++y)
    for (int x = 12; x <= 38; ++x, ++inside) {
      const Colour c = At(x, y);
      // Green must be strictly the largest channel, so greys, white and yellow do not count.
      if (c.g > c.r && c.g > c.b) {
        ++green;
        shades.insert({c.r, c.g, c.b});
      }
    }
  // More than seven tenths, kept in whole numbers: of 621 pixels at least 435 must be green.
  EXPECT_GT(green * 10, inside * 7);
  EXPECT_GE(shades.size(), 3u) << "mottled, not flat";
}

struct ColourRegion {
  const char* what;
  Colour colour;
  int minCount;
  int x0, y0, x1, y1;  // where every pixel of the colour lies
};

// BannerTest is already a testing::Test, so the parameter comes through the bare interface;
// TestWithParam would bring in a second Test base.
class BannerColourTest : public BannerTest, public testing::WithParamInterface<ColourRegion> {};

TEST_P(BannerColourTest, ColourStaysInItsPlace) {
  const ColourRegion& want = GetParam();
  const Extent e = ExtentOf(want.colour);
  // A colour that is missing altogether passes the four limits below, with x0 at 1048576 and x1 at
  // -1. Only this count catches it.
  EXPECT_GE(e.count, want.minCount);
  EXPECT_GE(e.x0, want.x0);
  EXPECT_GE(e.y0, want.y0);
  EXPECT_LE(e.x1, want.x1);
  EXPECT_LE(e.y1, want.y1);
}

INSTANTIATE_TEST_SUITE_P(
    Lettering, BannerColourTest,
    testing::Values(ColourRegion{"NameLetters", kRoyalBlue, 2000, 58, 0, 388, 54},
                    ColourRegion{"NameMagentaEdge", kMagenta, 200, 56, 0, 388, 54},
                    ColourRegion{"NameCyanEdge", kCyan, 200, 58, 0, 390, 56},
                    ColourRegion{"Subtitle", kYellow, 200, 64, 55, 382, 72},
                    ColourRegion{"WavyLine", kLineRed, 300, 50, 36, 395, 66}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(BannerTest, NameSpansMostOfTheWidthAndCrossesTheTop) {
  // The limits here work the other way from those of BannerColourTest: they demand a least spread,
  // where those cap it.
  const Extent blue = ExtentOf(kRoyalBlue);
  EXPECT_LE(blue.x0, 70);
  EXPECT_GE(blue.x1, 375);
  EXPECT_LE(blue.y0, 4);
  EXPECT_GE(blue.y1, 48);
}

struct Spot {
  int x, y;
  Colour colour;
};

TEST_F(BannerTest, NamedSpots) {
  const Spot spots[] = {
      {53, 61, kLineRed},  {53, 62, kLineRed},  // the line's left end
      {100, 55, kLineRed}, {392, 46, kLineRed}, // rising, and its dipped right end
      {5, 82, kWhite},     {406, 20, kWhite},
  };
  for (const Spot& s : spots) EXPECT_EQ(At(s.x, s.y), s.colour) << s.x << "," << s.y;
  // The line rises from left to right: its rows near x = 330 are well above
  // those at the left end, and the right end has dipped again.
  auto redRow = [&](int x) {
    // Scanning from the top gives the highest red row in the column, or -1 when it has none.
    for (int y = 0; y < 83; ++y)
      if (At(x, y) == kLineRed) return y;
    return -1;
  };
  const int left = redRow(60), right = redRow(392);
  // 83 is one past the last row, so if no column from 300 to 360 holds red, the crest check fails.
  int crest = 83;
  // Columns without red are passed over, because their -1 would otherwise win as the minimum.
  for (int x = 300; x <= 360; ++x)
    if (redRow(x) >= 0) crest = std::min(crest, redRow(x));
  EXPECT_GE(left, 58);
  EXPECT_LE(crest, 43);
  EXPECT_GT(right, crest + 2);
}

TEST_F(BannerTest, GroundIsDarkAndGrainy) {
  // Sample the ground above the subtitle's right end and beneath the frame.
  long brightness = 0;
  int samples = 0, changes = 0;
  // Rows 77 to 81 lie between the frame's bottom edge at 75 and the white row 82. With 380 columns
  // each they give 1900 samples, and x + 1 reaches 400 at most.
  for (int y = 77; y <= 81; ++y)
    for (int x = 20; x < 400; ++x, ++samples) {
      const Colour c = At(x, y);
      brightness += c.r + c.g + c.b;
      changes += !(c == At(x + 1, y));
    }
  // Brightness adds up three channels, so the limit is an average of 110 for each.
  EXPECT_LT(brightness / samples, 3 * 110) << "dark";
  // More than a quarter of the pixels must differ from their right neighbour: at least 476 of
  // 1900.
  EXPECT_GT(changes * 4, samples) << "grainy";
}

}  // namespace

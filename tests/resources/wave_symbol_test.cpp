/*
 * Checks the pixels of the embedded wave symbols and the program icon against the shapes they
 * should draw. Each test decodes its picture afresh, asserts a width of 32 before it reads by
 * coordinates, and compares palette colours through At(x, y), with y counted from the top. The
 * square symbol is compared whole with a set of boxes, the sine by the red rows of its columns,
 * and the icon by its border, highlight, shadow, face and arch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/resources/embedded_pictures.h"

namespace {

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

// Both ends of a box count, so {0, 8, 1, 22} covers 2 columns and 15 rows. Boxes may overlap,
// since one match is enough.
bool InAny(const std::vector<Box>& boxes, int x, int y) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
  });
}

TEST(SquareSymbol, IsExactlyOnePeriodOfTwoPixelLines) {
  const BmpFile bmp = EmbeddedBmp("SQUARE");
  ASSERT_EQ(bmp.image.width, 32);
  // Neighbouring strokes share their corners: the high level and the falling edge both cover x 14
  // to 15, y 8 to 9. No box reaches column 31, which must therefore stay grey.
  const std::vector<Box> red = {
      {0, 8, 1, 22},    // leading edge
      {0, 8, 15, 9},    // high level
      {14, 8, 15, 22},  // falling edge
      {14, 21, 30, 22}, // low level
      {29, 8, 30, 22},  // rising edge
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Compares in both directions: a missing red pixel fails, and so does a stray one outside
      // the boxes.
      EXPECT_EQ(bmp.image.At(x, y), InAny(red, x, y) ? kRed : kPanelGrey) << x << "," << y;
    }
}

// The rows come in ascending order, so front() is the topmost red row and back() the lowest; the
// tests below rely on this. A column without red gives an empty list, on which neither may be
// called.
std::vector<int> RedRowsInColumn(const PaletteImage& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y)
    if (image.At(x, y) == kRed) rows.push_back(y);
  return rows;
}

TEST(SineSymbol, UsesOnlyGroundAndRedAndKeepsToRowsNineToTwentyThree) {
  const BmpFile bmp = EmbeddedBmp("SINE");
  ASSERT_EQ(bmp.image.width, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Colour c = bmp.image.At(x, y);
      if (y < 9 || y > 23) {
        EXPECT_EQ(c, kPanelGrey) << x << "," << y;
      } else {
        EXPECT_TRUE(c == kPanelGrey || c == kRed) << x << "," << y;
      }
    }
}

struct SinePoint {
  const char* where;
  int x;
  std::vector<int> redRows;  // exactly these rows of the column are red
};

class SineColumnTest : public testing::TestWithParam<SinePoint> {};

TEST_P(SineColumnTest, ColumnHoldsTheLine) {
  const BmpFile bmp = EmbeddedBmp("SINE");
  ASSERT_EQ(bmp.image.width, 32);
  EXPECT_EQ(RedRowsInColumn(bmp.image, GetParam().x), GetParam().redRows);
}

INSTANTIATE_TEST_SUITE_P(
    Shape, SineColumnTest,
    testing::Values(SinePoint{"EntersLow", 0, {20, 21, 22}},
                    SinePoint{"CrestStart", 7, {9, 10}}, SinePoint{"Crest8", 8, {9, 10}},
                    SinePoint{"Crest9", 9, {9, 10}}, SinePoint{"CrestEnd", 10, {9, 10}},
                    SinePoint{"TroughStart", 18, {21, 22, 23}}, SinePoint{"Trough19", 19, {22, 23}},
                    SinePoint{"Trough20", 20, {22, 23}}, SinePoint{"TroughEnd", 21, {21, 22, 23}},
                    SinePoint{"EndsHigh29", 29, {9, 10}}, SinePoint{"EndsHigh30", 30, {9, 10}}),
    [](const auto& info) { return std::string(info.param.where); });

TEST(SineSymbol, LineIsUnbrokenAndAtLeastTwoPixelsThick) {
  const BmpFile bmp = EmbeddedBmp("SINE");
  ASSERT_EQ(bmp.image.width, 32);
  std::vector<int> previous;
  // Ends at column 30, the last one listed in the table above.
  for (int x = 0; x <= 30; ++x) {
    const std::vector<int> rows = RedRowsInColumn(bmp.image, x);
    ASSERT_GE(rows.size(), 2u) << "column " << x;
    // Rows 20, 21, 22 span 22 - 20 + 1 = 3, which equals their count; rows 9 and 11 also span 3
    // but are only 2, so the gap shows.
    EXPECT_EQ(rows.back() - rows.front() + 1, int(rows.size())) << "gap in column " << x;
    if (!previous.empty()) {
      // Neighbouring columns touch, at least at a corner.
      EXPECT_LE(rows.front(), previous.back() + 1) << "column " << x;
      // After a column with rows 21 to 23, the next may start no lower than row 24 and end no
      // higher than row 20.
      EXPECT_GE(rows.back(), previous.front() - 1) << "column " << x;
    }
    previous = rows;
  }
}

const Colour kBlack{0, 0, 0};
const Colour kWhite{255, 255, 255};
const Colour kShadow{128, 128, 128};
const Colour kDarkRed{191, 0, 0};

TEST(ProgramIcon, IsARaisedTileWithOutlineHighlightAndShadow) {
  const IcoFile ico = EmbeddedIco("ORVANTA_2");
  const PaletteImage& icon = ico.image;
  ASSERT_EQ(icon.width, 32);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(icon.At(i, 0), kBlack) << "top " << i;
    EXPECT_EQ(icon.At(i, 31), kBlack) << "bottom " << i;
    EXPECT_EQ(icon.At(0, i), kBlack) << "left " << i;
    EXPECT_EQ(icon.At(31, i), kBlack) << "right " << i;
  }
  // Stops at 28 because rows and columns 29 and 30 belong to the shadow and 31 to the outline.
  for (int i = 1; i <= 28; ++i) {
    EXPECT_EQ(icon.At(i, 1), kWhite) << "highlight row, x " << i;
    EXPECT_EQ(icon.At(1, i), kWhite) << "highlight column 1, y " << i;
    EXPECT_EQ(icon.At(2, i), kWhite) << "highlight column 2, y " << i;
  }
  // The shadow shows grey, or dark red where the arch runs over it.
  for (int i = 3; i <= 30; ++i) {
    for (int edge : {29, 30}) {
      const Colour column = icon.At(edge, i), row = icon.At(i, edge);
      EXPECT_TRUE(column == kShadow || column == kDarkRed) << "column " << edge << ", y " << i;
      EXPECT_TRUE(row == kShadow || row == kDarkRed) << "row " << edge << ", x " << i;
    }
  }
  for (int y = 2; y <= 28; ++y)
    for (int x = 3; x <= 28; ++x) {
      const Colour c = icon.At(x, y);
      EXPECT_TRUE(c == kPanelGrey || c == kRed) << "face " << x << "," << y;
    }
}

TEST(ProgramIcon, ArchRisesFromTheLeftToRowFourAndFallsIntoTheCorner) {
  const IcoFile ico = EmbeddedIco("ORVANTA_2");
  const PaletteImage& icon = ico.image;
  ASSERT_EQ(icon.width, 32);
  // One past the last row, so an icon without any red fails the check for row 4.
  int topRow = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (icon.At(x, y) == kRed) topRow = std::min(topRow, y);
  EXPECT_EQ(topRow, 4);
  for (int x : {9, 14}) EXPECT_EQ(icon.At(x, 5), kRed) << "crest at x " << x;

  const std::vector<int> entry = RedRowsInColumn(icon, 3);
  ASSERT_FALSE(entry.empty());
  EXPECT_GE(entry.front(), 10);
  EXPECT_LE(entry.back(), 18);

  int darkRed = 0;
  // Each comparison adds 0 or 1, so this counts the dark red pixels in the 3 by 3 block at the
  // lower right.
  for (int y = 28; y <= 30; ++y)
    for (int x = 28; x <= 30; ++x) darkRed += icon.At(x, y) == kDarkRed;
  EXPECT_GE(darkRed, 3) << "the arch reaches the shadowed corner";
  // Partly dithered: the face shows through between some of the arch's pixels.
  int fringe = 0;
  // Counts grey pixels with red directly on both sides. The bounds keep x - 1 and x + 1 within
  // columns 2 to 28.
  for (int y = 2; y <= 27; ++y)
    for (int x = 3; x <= 27; ++x)
      fringe += icon.At(x, y) == kPanelGrey && icon.At(x + 1, y) == kRed &&
                icon.At(x - 1, y) == kRed;
  EXPECT_GT(fringe, 0);
}

}  // namespace

// Pixel facts of Paint at the screen's layout shift.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/live_handles.h"
#include "tests/ui/ui_test_support.h"

namespace {

// A COLORREF holds blue above green above red, but these four have three equal bytes, so the order
// makes no difference to them.
constexpr COLORREF Black = 0x00000000;
constexpr COLORREF White = 0x00FFFFFF;
constexpr COLORREF Grey = 0x00808080;
constexpr COLORREF Panel = 0x00C0C0C0;

// Which of the text colours appear in a region as fully inked pixels.
std::set<COLORREF> InkIn(const QImage& image, QRect region) {
  std::set<COLORREF> ink;
  // Clipped so that no pixel outside the image is read. QRect's right and bottom are the last
  // column and row inside it, which is why the loops run up to and including them.
  region = region.intersected(image.rect());
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const COLORREF c = PixelAt(image, x, y);
      // Only exact matches count: the blended pixels at a glyph's edge are passed over, and so is
      // the panel.
      if (c == Black || c == SelectedColour || c == DimmedColour) ink.insert(c);
    }
  }
  return ink;
}

// The region is not clipped here, so the caller must keep it inside the image.
bool AllPanel(const QImage& image, QRect region) {
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (PixelAt(image, x, y) != Panel) return false;
  return true;
}

// Rightmost column holding a pixel other than the panel colour.
int RightmostInk(const QImage& image, QRect region) {
  // Whole columns are searched from the right, so the first hit is the answer, whatever its row.
  for (int x = region.right(); x >= region.left(); --x)
    for (int y = region.top(); y <= region.bottom(); ++y)
      if (PixelAt(image, x, y) != Panel) return x;
  // A blank region gives -1, which lies below any lower bound a caller sets, so a missing label
  // fails as well.
  return -1;
}

// The mirror of RightmostInk, with the columns searched from the left.
int LeftmostInk(const QImage& image, QRect region) {
  for (int x = region.left(); x <= region.right(); ++x)
    for (int y = region.top(); y <= region.bottom(); ++y)
      if (PixelAt(image, x, y) != Panel) return x;
  return -1;
}

TEST(Paint, LabelsEndAtTheShiftedRightEdge) {
  LiveWindow w;
  const int shift = ExpectedShift();
  const QImage image = Repainted(*w);
  for (int y : {42, 80, 120, 160}) {
    SCOPED_TRACE(y);
    // The region runs to column 103, beyond the label edge, so a label that is too long is caught
    // and not cut off.
    const int right = RightmostInk(image, QRect(0, y, 104, 14));
    // At a shift of 4 the last ink must lie in columns 87 to 89.
    EXPECT_LE(right, 94 - shift - 1);
    EXPECT_GE(right, 94 - shift - 3);
  }
}

TEST(Paint, SunkenFrameCorners) {
  LiveWindow w;
  const int shift = ExpectedShift();
  // Whole-number division: a shift of 4 gives 3, which puts the banner's frame at y = 185.
  const int b = (3 * shift) / 4;
  const QImage image = Repainted(*w);
  struct Frame {
    int x, y, w, h;
  };
  // Width and height are distances between opposite edge lines, not pixel counts. At a shift of 4
  // the first frame runs from column 438 to 438 + 136 = 574.
  const Frame frames[] = {{438, 6, 120 + 4 * shift, 70},
                          {438, 98, 120 + 4 * shift, 70},
                          {438, 190, 120 + 4 * shift, 90},
                          {345, 6, 80, 70},
                          {10, 182 + b, 415, 83}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << f.x << "," << f.y);
    EXPECT_EQ(PixelAt(image, f.x, f.y), Grey);
    // The top and left edges are grey, the right and bottom white. Where they meet, the top right
    // corner belongs to the white side and the bottom left one to the grey.
    EXPECT_EQ(PixelAt(image, f.x + f.w, f.y), White);
    EXPECT_EQ(PixelAt(image, f.x + f.w, f.y + f.h), White);
    EXPECT_EQ(PixelAt(image, f.x, f.y + f.h), Grey);
    EXPECT_EQ(PixelAt(image, f.x + f.w / 2, f.y), Grey);
    EXPECT_EQ(PixelAt(image, f.x + f.w, f.y + f.h / 2), White);
    // W + 1 pixels wide and H + 1 high, nothing beyond.
    EXPECT_EQ(PixelAt(image, f.x + f.w + 1, f.y + f.h / 2), Panel);
    EXPECT_EQ(PixelAt(image, f.x + f.w / 2, f.y - 1), Panel);
  }
}

TEST(Paint, PicturesAtTheirPlaces) {
  LiveWindow w;
  const int b = (3 * ExpectedShift()) / 4;
  struct Case {
    bool sine;
    HBITMAP bitmap;
  };
  for (const Case& c : {Case{true, w->SineBitmap}, Case{false, w->SquareBitmap}}) {
    SCOPED_TRACE(c.sine);
    // The window starts on the sine, so the first case needs no press and the second needs one.
    if (w->SineWave != c.sine) Press(*w, IdWaveShape);
    const QImage image = Repainted(*w);
    const QImage picture = BitmapPixels(c.bitmap);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    // Images of different formats never compare equal, so both sides are brought to the same one
    // first.
    EXPECT_EQ(image.copy(372, 34, 32, 32).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    // The ring around it is plain panel.
    EXPECT_TRUE(AllPanel(image, QRect(371, 33, 34, 1)));
    // The picture covers columns 372 to 403 and rows 34 to 65. The strips are 34 long, two more
    // than the picture, so that they take in the corners.
    EXPECT_TRUE(AllPanel(image, QRect(371, 66, 34, 1)));
    EXPECT_TRUE(AllPanel(image, QRect(371, 33, 1, 34)));
    EXPECT_TRUE(AllPanel(image, QRect(404, 33, 1, 34)));
  }
  const QImage image = Repainted(*w);
  const QImage banner = BitmapPixels(w->WaveBitmap);
  ASSERT_EQ(banner.size(), QSize(414, 83));
  // The banner starts one pixel inside its frame. Its 83 rows end at 265 + b, the row of the
  // frame's bottom edge, so there it is the banner that shows between the corners.
  EXPECT_EQ(image.copy(11, 183 + b, 414, 83).convertToFormat(QImage::Format_RGB32),
            banner.convertToFormat(QImage::Format_RGB32));
}

// One text row: its region and the one colour its ink must have.
struct TextRow {
  QRect region;
  COLORREF colour;
};

// The set must hold exactly the one colour, so a blank row fails just as a row of mixed colours
// does.
void ExpectRows(const QImage& image, const std::vector<TextRow>& rows) {
  for (const TextRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "row at " << r.region.x() << "," << r.region.y());
    EXPECT_EQ(InkIn(image, r.region), std::set<COLORREF>{r.colour});
  }
}

QRect Option(int y) { return QRect(480, y, 70, 14); }

TEST(Paint, ChosenOptionsBlueOthersGrey) {
  LiveWindow w;
  ExpectRows(Repainted(*w), {{Option(36), SelectedColour},
                             {Option(56), DimmedColour},
                             {Option(128), SelectedColour},
                             {Option(148), DimmedColour},
                             {Option(220), DimmedColour},
                             {Option(240), SelectedColour},
                             {Option(260), DimmedColour},
                             {QRect(464, 10, 90, 14), Black},
                             {QRect(371, 10, 40, 14), Black}});
  // From here the second size row and the third rate row are the chosen ones. The rate moves from
  // row 240 to 260, and the next press wraps it round to 220.
  Press(*w, IdSampleSize);
  Press(*w, IdSampleRate);
  ExpectRows(Repainted(*w), {{Option(128), DimmedColour},
                             {Option(148), SelectedColour},
                             {Option(220), DimmedColour},
                             {Option(240), DimmedColour},
                             {Option(260), SelectedColour}});
  Press(*w, IdSampleRate);
  ExpectRows(Repainted(*w), {{Option(220), SelectedColour},
                             {Option(240), DimmedColour},
                             {Option(260), DimmedColour}});
}

TEST(Paint, StereoAndMonoLabelSets) {
  LiveWindow w;
  const int labelRight = 94 - ExpectedShift();
  // Kept as an image of its own, because the comparison at the end needs the stereo labels after
  // the window has gone to mono.
  const QImage stereo = Repainted(*w);
  ExpectRows(stereo, {{QRect(0, 120, labelRight, 14), Black},
                             {QRect(0, 160, labelRight, 14), Black},
                             {QRect(100, 160, 64, 14), SelectedColour},
                             {QRect(100, 120, 64, 14), SelectedColour},
                             {QRect(100, 80, 64, 14), SelectedColour},
                             {Option(36), SelectedColour},
                             {Option(56), DimmedColour}});
  Press(*w, IdOutputMode);
  const QImage mono = Repainted(*w);
  ExpectRows(mono, {{QRect(0, 120, labelRight, 14), Black},
                    {QRect(100, 120, 64, 14), SelectedColour},
                    {Option(36), DimmedColour},
                    {Option(56), SelectedColour}});
  // "Freq:" alone is narrower than "Left Freq:" at the same right edge.
  EXPECT_GT(LeftmostInk(mono, QRect(0, 120, labelRight, 14)),
            LeftmostInk(stereo, QRect(0, 120, labelRight, 14)) + 10);
  // In mono the second frequency row is gone, label and value alike. The region stops at column
  // 175, short of the bars at 180.
  EXPECT_TRUE(AllPanel(mono, QRect(0, 160, 176, 14)));
}

TEST(Paint, ReleasesEverythingItGets) {
  LiveWindow w;
  // The first repaint comes before the count, so anything made once and kept from then on is not
  // taken for a leak.
  Repainted(*w);
  const int before = LiveHandles();
  Repainted(*w);
  EXPECT_EQ(LiveHandles(), before);
}

}  // namespace

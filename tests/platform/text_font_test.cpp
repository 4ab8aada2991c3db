#include <gtest/gtest.h>

#include <QFontMetrics>
#include <string>

#include "platform/system_font.h"
#include "platform/text_1252.h"

namespace {

struct CodePoint {
  unsigned char byte;
  char16_t unicode;
};

TEST(Windows1252, BytesMapBothWays) {
  const CodePoint table[] = {
      {'A', u'A'},       {0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x96, u'\u2013'},
      {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'},
      {0x81, u'\u0081'},  // undefined in the code page: its C1 code point
  };
  for (const CodePoint& c : table) {
    char byte = char(c.byte);
    QString decoded = FromWindows1252(&byte, 1);
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded[0].unicode(), c.unicode) << int(c.byte);
    std::string encoded;
    ASSERT_TRUE(ToWindows1252(decoded, encoded)) << int(c.byte);
    EXPECT_EQ(encoded, std::string(1, byte));
  }
}

TEST(Windows1252, CharactersOutsideAreRefused) {
  for (char16_t c : {u'\u0100', u'\u4E2D', u'\u20AD', u'\u00A0'}) {
    std::string encoded = "x";
    bool ok = ToWindows1252(QString(QChar(c)), encoded);
    EXPECT_EQ(ok, c == u'\u00A0') << int(c);
    EXPECT_EQ(IsWindows1252(QChar(c)), ok);
    if (!ok) {
      EXPECT_TRUE(encoded.empty());
    }
  }
}

// The layout's fixed positions assume the classic font's size.
TEST(SystemFont, FitsTheFixedLayout) {
  QFontMetrics metrics(SystemFont());
  EXPECT_TRUE(SystemFont().bold());
  EXPECT_GE(metrics.height(), 14);
  EXPECT_LE(metrics.height(), 16);
  EXPECT_LE(metrics.horizontalAdvance(QChar(0xA0)), 12);
  EXPECT_LE(metrics.horizontalAdvance("100 %"), 52);
  EXPECT_LE(metrics.horizontalAdvance("Right Freq:"), 90);
  // The widest value text, right-aligned at 164, stays clear of the labels,
  // whose right edge is at 94 at most.
  EXPECT_LE(metrics.horizontalAdvance(" 10000 Hz"), 164 - 94);
  // Frame titles start at 464 and stay inside the narrowest frame (to 558).
  for (const char* title : {"Output Mode", "Sample Size", "Samples|Sec"})
    EXPECT_LT(464 + metrics.horizontalAdvance(title), 558) << title;
  // The blank texts that erase a label or value text cover it whole.
  EXPECT_GE(metrics.horizontalAdvance(QString(22, ' ')), metrics.horizontalAdvance("Right Freq:"));
  EXPECT_GE(metrics.horizontalAdvance(QString(17, ' ')), metrics.horizontalAdvance(" 10000 Hz"));
  EXPECT_GE(metrics.horizontalAdvance("           Freq:"), metrics.horizontalAdvance("Left Freq:"));
  EXPECT_NE(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
  DialogBaseUnits units = DialogUnits();
  EXPECT_EQ(units.y, metrics.height());
  EXPECT_GE(units.x, 7);
  EXPECT_LE(units.x, 10);
}

}  // namespace

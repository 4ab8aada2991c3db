// The classic style: the toolkit's built-in Windows style, with the pieces
// drawn here that differ between the toolkit's versions or that a desktop
// would replace (the scroll bars' arrows, the message boxes' icons, the
// order and look of a box's buttons).
#pragma once

#include <QProxyStyle>

class QFontMetrics;

namespace platform_detail {

// The height of a line of text in a button or a box's text: the font's
// height and a pixel more, however the toolkit rounds a text's box (which
// changed between its versions).
int TextLineHeight(const QFontMetrics& metrics);

class ClassicStyle : public QProxyStyle {
 public:
  ClassicStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                         const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace platform_detail

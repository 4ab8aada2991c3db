#include "platform/classic_style.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform_detail {

namespace {

constexpr int IconSize = 32;

// A letter of the stop sign, 5 by 7 pixels, '#' set.
using Glyph = const char* [7];
constexpr Glyph LetterS = {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "};
constexpr Glyph LetterT = {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "};
constexpr Glyph LetterO = {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "};
constexpr Glyph LetterP = {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "};

const QRgb Clear = qRgba(0, 0, 0, 0);
const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Yellow = qRgb(255, 255, 0);
const QRgb Red = qRgb(255, 0, 0);

// Each icon is worked out pixel by pixel, so it is the same whatever the
// toolkit's painter would make of curves.
template <class Colour>
QIcon DrawnIcon(Colour colourAt) {
  QImage image(IconSize, IconSize, QImage::Format_ARGB32);
  for (int y = 0; y < IconSize; ++y) {
    for (int x = 0; x < IconSize; ++x) image.setPixel(x, y, colourAt(x - 15.5, y - 15.5, x, y));
  }
  return QIcon(QPixmap::fromImage(image));
}

// A black exclamation mark on a yellow disc with a black rim.
QIcon ExclamationIcon() {
  return DrawnIcon([](double dx, double dy, int x, int y) {
    const double d = std::hypot(dx, dy);
    if (d >= 15) return Clear;
    if (d >= 13.5) return Black;
    const bool bar = y >= 6 && y <= 19 && (y <= 15 ? x >= 14 && x <= 17 : x >= 15 && x <= 16);
    const bool dot = y >= 22 && y <= 25 && x >= 14 && x <= 17;
    return bar || dot ? Black : Yellow;
  });
}

// A red octagon with a black edge, a white line inside it and STOP in white.
QIcon StopIcon() {
  return DrawnIcon([](double dx, double dy, int x, int y) {
    // How far inside the octagon's edge the pixel's centre lies.
    const double ax = std::abs(dx), ay = std::abs(dy);
    const double inside = std::min(15.5 - std::max(ax, ay), (22.0 - ax - ay) / std::sqrt(2.0));
    if (inside <= 0) return Clear;
    if (inside <= 1) return Black;
    if (inside > 2 && inside <= 3) return White;
    static const Glyph* const word[] = {&LetterS, &LetterT, &LetterO, &LetterP};
    const int column = x - 5, row = y - 12;
    if (row >= 0 && row < 7 && column >= 0 && column < 23 && column % 6 < 5) {
      if ((*word[column / 6])[row][column % 6] == '#') return White;
    }
    return Red;
  });
}

}  // namespace

int TextLineHeight(const QFontMetrics& metrics) { return metrics.height() + 1; }

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  const bool arrow = element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight ||
                     element == PE_IndicatorArrowUp || element == PE_IndicatorArrowDown;
  if (!arrow || !qobject_cast<const QScrollBar*>(widget)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // A solid triangle of 4 lines of 1, 3, 5 and 7 pixels, its tip towards
  // the arrow's side, centred in the button; a dimmed one in grey with a
  // white copy a pixel below and right.
  const QRect r = option->rect;
  const int lines = 4;
  const bool across = element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight;
  const bool towardsStart = element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowUp;
  const int along0 = across ? r.x() + (r.width() - lines) / 2 : r.y() + (r.height() - lines) / 2;
  const int middle = across ? r.y() + (r.height() - 3) / 2 : r.x() + (r.width() - 3) / 2;
  auto triangle = [&](const QColor& colour, int shift) {
    for (int i = 0; i < lines; ++i) {
      const int along = along0 + (towardsStart ? i : lines - 1 - i) + shift;
      const int from = middle - i + shift, to = middle + i + shift;
      if (across) {
        painter->fillRect(QRect(along, from, 1, to - from + 1), colour);
      } else {
        painter->fillRect(QRect(from, along, to - from + 1, 1), colour);
      }
    }
  };
  if (option->state & State_Enabled) {
    triangle(option->palette.color(QPalette::ButtonText), 0);
  } else {
    triangle(option->palette.color(QPalette::Light), 1);
    triangle(option->palette.color(QPalette::Mid), 0);
  }
}

QIcon ClassicStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  switch (icon) {
    case SP_MessageBoxWarning: {
      static const QIcon exclamation = ExclamationIcon();
      return exclamation;
    }
    case SP_MessageBoxCritical: {
      static const QIcon stop = StopIcon();
      return stop;
    }
    default:
      return QProxyStyle::standardIcon(icon, option, widget);
  }
}

QPixmap ClassicStyle::standardPixmap(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  if (icon == SP_MessageBoxWarning || icon == SP_MessageBoxCritical) {
    return standardIcon(icon, option, widget).pixmap(IconSize, IconSize);
  }
  return QProxyStyle::standardPixmap(icon, option, widget);
}

int ClassicStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  switch (hint) {
    // OK first, then Cancel, with no pictures on them, whatever the desktop
    // asks of dialog buttons.
    case SH_DialogButtonLayout:
      return QDialogButtonBox::WinLayout;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

QSize ClassicStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const {
  QSize contents = contentsSize;
  if (type == CT_PushButton) {
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option); button && !button->text.isEmpty()) {
      contents.setHeight(std::max(button->iconSize.height(), TextLineHeight(button->fontMetrics)));
    }
  }
  return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

int ClassicStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_MessageBoxIconSize) return IconSize;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace platform_detail

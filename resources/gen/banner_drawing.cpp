#include "resources/gen/banner_drawing.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "resources/gen/grain_noise.h"
#include "resources/gen/palettes.h"
#include "resources/gen/quantise.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kBannerColours = 61;

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Dark ground to bright rim: black, dark green, teal, cyan.
Colour SwirlColour(double level, double greenness) {
  const Colour black{0, 0, 0};
  const Colour darkGreen{10, 60, 30};
  const Colour teal{0, 105, 110};
  const Colour cyan{40, 200, 205};
  const Colour deepTeal = Mix(teal, darkGreen, greenness);
  if (level < 0.35) return Mix(black, darkGreen, level / 0.35);
  if (level < 0.7) return Mix(darkGreen, deepTeal, (level - 0.35) / 0.35);
  return Mix(deepTeal, cyan, (level - 0.7) / 0.3);
}

// A photograph-like look into a vortex: spiral arms winding into a dark eye,
// broken up by fractal noise, crossed by a faded pink arc.
// At scale 2 each pixel takes the ground at its own centre, in the 1x
// picture's coordinates: the same swirl, with finer grain.
QImage DrawGround(int scale) {
  QImage ground(kBannerWidth * scale, kBannerHeight * scale, QImage::Format_RGB32);
  const ValueNoise texture(0x5EED0001);
  const ValueNoise tint(0x5EED0002);
  GrainRandom grain(0x5EED0003);
  const double eyeX = 238, eyeY = 40;
  for (int row = 0; row < ground.height(); ++row) {
    for (int column = 0; column < ground.width(); ++column) {
      const double x = scale == 1 ? column : (column + 0.5) / scale - 0.5;
      const double y = scale == 1 ? row : (row + 0.5) / scale - 0.5;
      const double dx = x - eyeX, dy = (y - eyeY) * 2.2;
      const double r = std::hypot(dx, dy);
      const double theta = std::atan2(dy, dx);
      const double warp = texture.Fractal(x / 38.0, y / 19.0, 4);
      const double spiral = theta * 3 + std::log(r + 4) * 5.5 + warp * 5;
      const double arms = 0.5 + 0.5 * std::sin(spiral);
      const double depth = std::clamp((r - 10) / 140, 0.0, 1.0);  // the eye is dark
      const double detail = texture.Fractal(x / 7.0, y / 5.0, 3);
      double level = (0.15 + 0.75 * std::pow(arms, 1.6)) * (0.35 + 0.65 * depth);
      level = level * (0.7 + 0.6 * detail);
      Colour c = SwirlColour(level, tint.Fractal(x / 60.0, y / 30.0, 2));

      // The arc: a ring around a centre below the banner, fading out as
      // it sweeps left, so it shows through the middle and the right.
      const double ringR = std::hypot((x - 300.0) / 1.15, (y - 175.0) * 1.0);
      const double band = std::exp(-std::pow((ringR - 158) / 7.5, 2));
      const double sweep = std::clamp((x - 120.0) / 140.0, 0.0, 1.0);
      const double arcFade = band * sweep * (0.45 + 0.55 * texture.Fractal(x / 12.0, y / 6.0, 2));
      c = Mix(c, Colour{205, 115, 150}, arcFade * 0.9);

      const double noise = (grain.Unit() - 0.5) * 34;
      ground.setPixel(column, row, qRgb(std::clamp(int(c.r + noise), 0, 255),
                                 std::clamp(int(c.g + noise), 0, 255),
                                 std::clamp(int(c.b + noise), 0, 255)));
    }
  }
  return ground;
}

// A white one-pixel outline through the corners of rect, inclusive; at
// scale 2 each of its pixels is a 2 x 2 square.
void OutlinePixels(QPainter& p, const QRect& rect, int scale) {
  if (scale == 1) {
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(rect);
    return;
  }
  const QRect r(rect.left() * scale, rect.top() * scale, (rect.width() + 1) * scale,
                (rect.height() + 1) * scale);
  p.fillRect(QRect(r.left(), r.top(), r.width(), scale), Qt::white);
  p.fillRect(QRect(r.left(), r.bottom() + 1 - scale, r.width(), scale), Qt::white);
  p.fillRect(QRect(r.left(), r.top(), scale, r.height()), Qt::white);
  p.fillRect(QRect(r.right() + 1 - scale, r.top(), scale, r.height()), Qt::white);
}

// Mottled green tile with a white border and a small white sine.
void DrawEmblem(QImage& image, int scale) {
  const QRect box(11, 11, 29, 25);  // (11, 11) to (39, 35)
  const ValueNoise mottle(0x5EED0004);
  for (int row = box.top() * scale; row < (box.bottom() + 1) * scale; ++row) {
    for (int column = box.left() * scale; column < (box.right() + 1) * scale; ++column) {
      const double x = scale == 1 ? column : (column + 0.5) / scale - 0.5;
      const double y = scale == 1 ? row : (row + 0.5) / scale - 0.5;
      const double m = mottle.Fractal(x / 3.0, y / 3.0, 3);
      const Colour c = Mix(Colour{0, 70, 20}, Colour{70, 190, 70}, (m - 0.25) * 2);
      image.setPixel(column, row, qRgb(int(c.r), int(c.g), int(c.b)));
    }
  }
  QPainter p(&image);
  OutlinePixels(p, box.adjusted(0, 0, -1, -1), scale);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath wave;
  for (int i = 0; i <= 40; ++i) {
    const double x = 15.5 + i * 21.0 / 40;
    const double y = 23.5 - 6.0 * std::sin(i / 40.0 * 2 * kPi);
    if (i == 0) wave.moveTo(x, y); else wave.lineTo(x, y);
  }
  p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(wave);
}

// Text outline scaled into a box, so the layout does not hang on font metrics.
QPainterPath FittedText(const QString& family, int weight, const QString& text, double spacing,
                        const QRectF& box) {
  QFont font(family);
  font.setPixelSize(100);
  font.setWeight(QFont::Weight(weight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  font.setKerning(true);
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QRectF from = path.boundingRect();
  QTransform t;
  t.translate(box.left(), box.top());
  t.scale(box.width() / from.width(), box.height() / from.height());
  t.translate(-from.left(), -from.top());
  return t.map(path);
}

// The red line, one gentle ripple riding on a rise from the left, cresting
// near x = 330 and dipping a little towards the right end.
QPainterPath RedWave() {
  QPainterPath path;
  const double x0 = 53, x1 = 392;
  for (int i = 0; i <= 340; ++i) {
    const double x = x0 + (x1 - x0) * i / 340.0;
    double base;
    if (x <= 330) {
      const double t = (x - x0) / (330 - x0);
      base = 62 - 22 * std::sin(t * kPi / 2);
    } else {
      const double t = (x - 330) / (x1 - 330);
      base = 40 + 7 * (1 - std::cos(t * kPi / 2)) / (1 - std::cos(kPi / 2));
    }
    const double ripple = 2.2 * std::sin((x - x0) / 46.0 * 2 * kPi) * std::sin((x - x0) / (x1 - x0) * kPi);
    if (i == 0) path.moveTo(x, base + ripple); else path.lineTo(x, base + ripple);
  }
  return path;
}

IndexedImage DrawBannerWith(const BannerFonts& fonts, const PaletteSubset& allowed, int scale) {
  const std::vector<Rgb> palette = BannerPalette();
  // The ground alone is dithered: its grain is meant to show, the lettering's
  // flat colours are not.
  QImage image = ToTrueColour(Quantise(DrawGround(scale), palette, 8, 40.0, allowed));

  QPainter p(&image);
  OutlinePixels(p, QRect(8, 7, 398, 68), scale);  // outline through (8, 7) and (406, 75)
  p.end();
  DrawEmblem(image, scale);

  p.begin(&image);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 0, 51), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(RedWave());

  const QPainterPath name =
      FittedText(fonts.scriptFamily, QFont::Medium, "orvanta", 12, QRectF(63, 1, 320, 51));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 0, 255));
  p.drawPath(name.translated(-2, -1));
  p.setBrush(QColor(0, 255, 255));
  p.drawPath(name.translated(2, 1));
  p.setBrush(QColor(0, 51, 255));
  p.drawPath(name);

  const QPainterPath subtitle = FittedText(fonts.subtitleFamily, QFont::Bold,
                                           "a wave generator for linux desktops", 1,
                                           QRectF(67, 57.5, 312, 12));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 30), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(subtitle);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 0));
  p.drawPath(subtitle);
  p.end();

  // Drawn one pixel inside a sunken frame, this row lies on its white edge.
  for (int y = (kBannerHeight - 1) * scale; y < kBannerHeight * scale; ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  return Quantise(image, palette, 8, 0.0, allowed);
}

}  // namespace

IndexedImage DrawBanner(const BannerFonts& fonts, int scale) {
  // A first drawing on the whole palette shows which colours matter; the
  // final one keeps to those few, for the flat, poster-like look of an
  // image made for 256-colour displays. The 2x picture keeps to the 1x
  // picture's colours.
  const IndexedImage draft = DrawBannerWith(fonts, {}, 1);
  std::vector<std::uint8_t> required;
  for (Rgb c : {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{0, 51, 255}, Rgb{255, 0, 255},
                Rgb{0, 255, 255}, Rgb{255, 0, 51}, Rgb{255, 255, 0}}) {
    required.push_back(NearestIndex(draft.palette, c.r, c.g, c.b));
  }
  return DrawBannerWith(fonts, MostUsedEntries(draft, kBannerColours, required), scale);
}

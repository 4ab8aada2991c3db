#include "platform/shown_pixels.h"

#include <cstdint>
#include <cstring>

namespace platform_detail {

namespace {

const std::uint32_t* Row(const QImage& image, int y) {
  return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

}  // namespace

void ShownPixels::Record(const QImage& surface, const QRegion& region) {
  QRegion copied = region.intersected(surface.rect());
  if (image_.size() != surface.size() || image_.format() != surface.format() ||
      copied == QRegion(surface.rect())) {
    // A first record, or a whole one: the surface itself is kept, shared,
    // which costs nothing until the surface is next drawn on, instead of a
    // copy of every pixel before the first frame reaches the screen.
    image_ = surface;
    known_ = copied;
    return;
  }
  for (const QRect& r : copied) {
    const std::size_t bytes = std::size_t(r.width()) * sizeof(std::uint32_t);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      std::memcpy(reinterpret_cast<std::uint32_t*>(image_.scanLine(y)) + r.left(),
                  Row(surface, y) + r.left(), bytes);
    }
  }
  known_ += copied;
}

void ShownPixels::Forget(const QRegion& region) { known_ -= region; }

void ShownPixels::ForgetAll() { known_ = QRegion(); }

QRect ShownPixels::Differing(const QImage& surface, const QRect& area) const {
  QRect bounds = area.intersected(surface.rect());
  if (bounds.isEmpty()) return QRect();
  if (image_.size() != surface.size() || image_.format() != surface.format() ||
      surface.depth() != 32) {
    return bounds;
  }
  // What was never recorded may differ; the rest is compared pixel by pixel.
  QRect differing = (QRegion(bounds) - known_).boundingRect();
  for (const QRect& r : QRegion(bounds).intersected(known_)) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const std::uint32_t* now = Row(surface, y);
      const std::uint32_t* shown = Row(image_, y);
      int left = r.left();
      int right = r.right();
      while (left <= right && now[left] == shown[left]) ++left;
      if (left > right) continue;
      while (now[right] == shown[right]) --right;
      differing |= QRect(QPoint(left, y), QPoint(right, y));
    }
  }
  return differing;
}

}  // namespace platform_detail

// A record of the pixels a window has put on the screen, so that showing a
// surface again can be limited to what actually changed.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

namespace platform_detail {

class ShownPixels {
 public:
  // The surface's pixels in region have just been put on the screen.
  void Record(const QImage& surface, const QRegion& region);
  // Something else may have covered or uncovered region on the screen.
  void Forget(const QRegion& region);
  void ForgetAll();
  // The smallest rectangle within area that holds every pixel of surface
  // the screen may not show yet; empty when the screen shows all of area.
  QRect Differing(const QImage& surface, const QRect& area) const;

 private:
  QImage image_;
  QRegion known_;
};

}  // namespace platform_detail

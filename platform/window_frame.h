// The classic frame of a top-level window, drawn by the program where the
// desktop leaves title bars to it (platform/title_bar_choice.h): the
// border (a sizing border for a sizable window), the caption bar with the
// window's title, and only the boxes the window's style has: the system
// menu box and the minimise box. It lies over the whole window under its
// contents but takes only the frame's pixels and clicks; the client area,
// ClientOffset(style) in from the corner, stays the window's own.
#pragma once

#include <QWidget>
#include <cstdint>

namespace platform_detail {

class WindowFrame : public QWidget {
 public:
  // Draws window's frame from now on; window must be frameless, with room
  // for the frame around its client area.
  static WindowFrame* Add(QWidget* window, std::uint32_t style);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowFrame(QWidget* window, std::uint32_t style);
  void Fit();
  // The sizing edges at a point of the frame, none where the window is
  // not sizable or the point is not on its border.
  Qt::Edges EdgesAt(QPoint point) const;
  QRect Caption() const;

  const std::uint32_t style_;
  QWidget* menuBox_ = nullptr;
  QWidget* minimiseBox_ = nullptr;
};

}  // namespace platform_detail

// The native window of a framework top-level window whose frame the
// program draws (platform/title_bar_choice.h): it holds the frame and the
// window's own widget as its client area, and gives that widget what the
// window system says to the whole window.
#pragma once

#include <QWidget>
#include <cstdint>

namespace platform_detail {

class FrameHost : public QWidget {
  Q_OBJECT

 public:
  explicit FrameHost(QWidget* parent);
  // Draws the frame of this style; the client is the host's one child
  // widget that is not the frame.
  void SetStyle(std::uint32_t style);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* Client() const;

  std::uint32_t style_ = 0;
  QWidget* frame_ = nullptr;
};

// Some window managers and compositors offer maximising whatever the
// window asks for: a window whose style has no maximise box goes back to
// its normal size.
void UndoMaximising(QWidget* window, std::uint32_t style, QEvent* event);

// What shows a framework window on the screen: its host where it has one,
// else its own widget.
QWidget* FrameOf(QWidget* widget);

}  // namespace platform_detail
